#include "diagnostics/message_catalog.h"

namespace zorrt {
namespace {

const int32_t facility = messageFacility;
const int32_t messageCount = catalogSize;

const int32_t identifiers[catalogSize] = {
    ZORRT_FILE_OPEN_FAILED,      ZORRT_FILE_EMPTY,          ZORRT_BAD_INPUT_FILENAME,
    ZORRT_UNENCRYPTED_FILE_TYPE, ZORRT_NO_VERSION_INFO,     ZORRT_VER_INFO,
    ZORRT_ERROR_READING_VER_STR, ZORRT_COULD_NOT_OPEN_FILE,
};
const int32_t* const identifierArray = identifiers;

const char* const names[catalogSize] = {
    "ZORRT_FILE_OPEN_FAILED",
    "ZORRT_FILE_EMPTY",
    "ZORRT_BAD_INPUT_FILENAME",
    "ZORRT_UNENCRYPTED_FILE_TYPE",
    "ZORRT_NO_VERSION_INFO",
    "ZORRT_VER_INFO",
    "ZORRT_ERROR_READING_VER_STR",
    "ZORRT_COULD_NOT_OPEN_FILE",
};

const char* const englishTemplates[catalogSize] = {
    "Failed to open file '%s'.",
    "Failed to read any information from file: '%s.' "
    "File may be empty, corrupt, or invalid.",
    "Bad input filename: '%s'",
    "File '%s' is of a type not typically encrypted. "
    "Version information is unavailable for unencrypted files.",
    "File '%s' appears to be unencrypted. "
    "Version information is unavailable in non-encrypted filetypes.",
    "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%% \n"
    " \"*** FILE VERSION INFORMATION ***\" \n"
    " FILENAME:    %s \n"
    " KPB VERSION: %s \n"
    " QOL VERSION: %s \n"
    " TRX VERSION: %s \n"
    " %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "Error reading valid version string from file: %s",
    "Could not open: %s",
};

// Shift-JIS (code page 932) bytes.
const char* const japaneseTemplates[catalogSize] = {
    "\203t\203@\203C\203\213 '%1' \202\360\212J\202\257\202\334\202\271\202\361\202\305"
    "\202\265\202\275",
    "\203t\203@\203C\203\213\202\251\202\347\211\275\202\347\202\251\202\314\217\356\225"
    "\361\202\360\223\307\202\335\215\236\202\337\202\334\202\271\202\361\202\305\202\265"
    "\202\275:'%1.'\203t\203@\203C\203\213\202\315\213\363\202\251\201A\211\363\202\352"
    "\202\304\202\242\202\351\202\251\201A\220\263\202\265\202\255\202\310\202\242\202"
    "\251\202\340\202\265\202\352\202\334\202\271\202\361",
    "\223\374\227\315\202\314\203t\203@\203C\203\213\226\274\202\252\210\341\202\242\202"
    "\334\202\267: '%1'",
    "\203t\203@\203C\203\213 '%1'\202\315\201A\222\312\217\355\202\314\210\303\215\206"
    "\211\273\202\314\203^\203C\203v\202\305\202\315\202\240\202\350\202\334\202\271\202"
    "\361\201B \203o\201[\203W\203\207\203\223\217\356\225\361\202\315\210\303\215\206"
    "\211\273\202\263\202\352\202\304\202\242\202\310\202\242\203t\203@\203C\203\213\202"
    "\311\221\316\202\265\202\304\227\230\227p\202\305\202\253\202\334\202\271\202\361"
    "\201B",
    "\203t\203@\203C\203\213 '%1'\202\315\201A\210\303\215\206\211\273\202\263\202\352"
    "\202\304\202\242\202\310\202\242\202\346\202\244\202\305\202\267\201B\203o\201[\203W"
    "\203\207\203\223\217\356\225\361\202\315\224\361\210\303\215\206\211\273\202\314\203"
    "t\203@\203C\203\213\203^\203C\203v\202\305\202\315\227\230\227p\202\305\202\253\202"
    "\334\202\271\202\361\201B",
    "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n"
    "\"*** \203t\203@\203C\203\213\203o\201[\203W\203\207\203\223\217\356\225\361 ***\"\n"
    "\203t\203@\203C\203\213\226\274:    %1\n"
    "KPB \203o\201[\203W\203\207\203\223: %2\n"
    "QOL \203o\201[\203W\203\207\203\223: %3\n"
    "TRX \203o\201[\203W\203\207\203\223: %4\n"
    "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
    "\203t\203@\203C\203\213\202\251\202\347\227L\214\370\202\310\203o\201[\203W\203\207"
    "\203\223\225\266\216\232\227\361\202\360\223\307\202\335\215\236\202\335\222\206\202"
    "\311\203G\203\211\201[: %1",
    "\212J\202\255\202\261\202\306\202\252\202\305\202\253\202\334\202\271\202\361: %1",
};
const char* const* const japaneseTemplateArray = japaneseTemplates;

}  // namespace

const MessageTable primaryMessageTable = {
    catalogSize, messageFacility, identifiers, names, englishTemplates, "",
};

const LanguageTable japaneseMessageTable = {
    &facility, &identifierArray, &japaneseTemplateArray, &messageCount,
};

}  // namespace zorrt
