/*
 * Holds the message texts once, as rows, and turns those rows at compile time into the parallel
 * arrays that libvq reads. One template pulls each column out of the rows, so entry i of every
 * array describes the same message. Two compile-time checks tie the rows to catalogSize and to the
 * message numbers, which makes a missing or misplaced row a build error. The two tables at the end
 * point into these arrays, and registerMessages hands both to libvq.
 */
#include "diagnostics/message_catalog.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zorrt {
namespace {

// Adding a message: one row here, its identifier and catalogSize in message_catalog.h.
// Each Japanese text is decoded in the comment above its bytes.
constexpr CatalogRow rows[] = {
    {ZORRT_FILE_OPEN_FAILED, "ZORRT_FILE_OPEN_FAILED", "Failed to open file '%s'.",
     // ファイル '%1' を開けませんでした
     "\203t\203@\203C\203\213 '%1' \202\360\212J\202\257\202\334\202\271\202\361\202\305"
     "\202\265\202\275"},
    {ZORRT_FILE_EMPTY, "ZORRT_FILE_EMPTY",
     "Failed to read any information from file: '%s.' "
     "File may be empty, corrupt, or invalid.",
     // ファイルから何らかの情報を読み込めませんでした:'%1.'ファイルは空か、
     // 壊れているか、正しくないかもしれません
     "\203t\203@\203C\203\213\202\251\202\347\211\275\202\347\202\251\202\314\217\356\225"
     "\361\202\360\223\307\202\335\215\236\202\337\202\334\202\271\202\361\202\305\202\265"
     "\202\275:'%1.'\203t\203@\203C\203\213\202\315\213\363\202\251\201A\211\363\202\352"
     "\202\304\202\242\202\351\202\251\201A\220\263\202\265\202\255\202\310\202\242\202"
     "\251\202\340\202\265\202\352\202\334\202\271\202\361"},
    {ZORRT_BAD_INPUT_FILENAME, "ZORRT_BAD_INPUT_FILENAME", "Bad input filename: '%s'",
     // 入力のファイル名が違います: '%1'
     "\223\374\227\315\202\314\203t\203@\203C\203\213\226\274\202\252\210\341\202\242\202"
     "\334\202\267: '%1'"},
    {ZORRT_UNENCRYPTED_FILE_TYPE, "ZORRT_UNENCRYPTED_FILE_TYPE",
     "File '%s' is of a type not typically encrypted. "
     "Version information is unavailable for unencrypted files.",
     // ファイル '%1'は、通常の暗号化のタイプではありません。
     // バージョン情報は暗号化されていないファイルに対して利用できません。
     "\203t\203@\203C\203\213 '%1'\202\315\201A\222\312\217\355\202\314\210\303\215\206"
     "\211\273\202\314\203^\203C\203v\202\305\202\315\202\240\202\350\202\334\202\271\202"
     "\361\201B \203o\201[\203W\203\207\203\223\217\356\225\361\202\315\210\303\215\206"
     "\211\273\202\263\202\352\202\304\202\242\202\310\202\242\203t\203@\203C\203\213\202"
     "\311\221\316\202\265\202\304\227\230\227p\202\305\202\253\202\334\202\271\202\361"
     "\201B"},
    {ZORRT_NO_VERSION_INFO, "ZORRT_NO_VERSION_INFO",
     "File '%s' appears to be unencrypted. "
     "Version information is unavailable in non-encrypted filetypes.",
     // ファイル '%1'は、暗号化されていないようです。
     // バージョン情報は非暗号化のファイルタイプでは利用できません。
     "\203t\203@\203C\203\213 '%1'\202\315\201A\210\303\215\206\211\273\202\263\202\352"
     "\202\304\202\242\202\310\202\242\202\346\202\244\202\305\202\267\201B\203o\201[\203W"
     "\203\207\203\223\217\356\225\361\202\315\224\361\210\303\215\206\211\273\202\314\203"
     "t\203@\203C\203\213\203^\203C\203v\202\305\202\315\227\230\227p\202\305\202\253\202"
     "\334\202\271\202\361\201B"},
    {ZORRT_VER_INFO, "ZORRT_VER_INFO",
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%% \n"
     " \"*** FILE VERSION INFORMATION ***\" \n"
     " FILENAME:    %s \n"
     " KPB VERSION: %s \n"
     " QOL VERSION: %s \n"
     " TRX VERSION: %s \n"
     " %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
     // %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%
     // "*** ファイルバージョン情報 ***"
     // ファイル名:    %1
     // KPB バージョン: %2
     // QOL バージョン: %3
     // TRX バージョン: %4
     // %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n"
     "\"*** \203t\203@\203C\203\213\203o\201[\203W\203\207\203\223\217\356\225\361 ***\"\n"
     "\203t\203@\203C\203\213\226\274:    %1\n"
     "KPB \203o\201[\203W\203\207\203\223: %2\n"
     "QOL \203o\201[\203W\203\207\203\223: %3\n"
     "TRX \203o\201[\203W\203\207\203\223: %4\n"
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%"},
    {ZORRT_ERROR_READING_VER_STR, "ZORRT_ERROR_READING_VER_STR",
     "Error reading valid version string from file: %s",
     // ファイルから有効なバージョン文字列を読み込み中にエラー: %1
     "\203t\203@\203C\203\213\202\251\202\347\227L\214\370\202\310\203o\201[\203W\203\207"
     "\203\223\225\266\216\232\227\361\202\360\223\307\202\335\215\236\202\335\222\206\202"
     "\311\203G\203\211\201[: %1"},
    {ZORRT_COULD_NOT_OPEN_FILE, "ZORRT_COULD_NOT_OPEN_FILE", "Could not open: %s",
     // 開くことができません: %1
     "\212J\202\255\202\261\202\306\202\252\202\305\202\253\202\334\202\271\202\361: %1"},
};
// The compiler takes the length of rows from its initialiser, so a row added without raising
// catalogSize would otherwise be left out of every column below.
static_assert(sizeof(rows) / sizeof(rows[0]) == catalogSize, "one row for every message");

// libvq takes the catalogue as parallel arrays; they are made from the rows at compile time.
template <typename Field, std::size_t... Index>
constexpr std::array<Field, sizeof...(Index)> column(Field CatalogRow::*field,
                                                     std::index_sequence<Index...>)
{
    // Expands to one element per index: for the id field and indexes 0 to 7 it is rows[0].id,
    // rows[1].id and so on up to rows[7].id. The outer braces are for std::array, the inner ones
    // for the array inside it.
    return {{(rows[Index].*field)...}};
}

// Supplies the indexes 0 to catalogSize - 1, so that callers name only the field.
template <typename Field>
constexpr std::array<Field, catalogSize> column(Field CatalogRow::*field)
{
    return column(field, std::make_index_sequence<catalogSize>());
}

// These arrays have static storage because the tables below keep bare pointers into them; a column
// built inside a function would be gone when libvq looked.
constexpr auto identifiers = column(&CatalogRow::id);
constexpr auto names = column(&CatalogRow::name);
constexpr auto englishTemplates = column(&CatalogRow::english);
constexpr auto japaneseTemplates = column(&CatalogRow::japanese);

// Runs only in the compiler, for the assertion below it, and costs nothing at load time.
constexpr bool rowsAreCompleteAndInOrder()
{
    for (int32_t i = 0; i < catalogSize; ++i) {
        const CatalogRow& row = rows[i];
        // Message numbers start at 1 and indexes at 0: rows[0] must carry 0x3A0001 and rows[7]
        // 0x3A0008. Swapping two rows fails here even though their count is still right.
        if (row.id != messageId(i + 1) || row.name == nullptr || row.english == nullptr ||
            row.japanese == nullptr)
            return false;
    }
    return true;
}
static_assert(rowsAreCompleteAndInOrder(), "every row is whole, in the order of message numbers");

// LanguageTable points at its values, so these need addresses of their own.
const int32_t facility = messageFacility;
const int32_t messageCount = catalogSize;
// The language table stores the address of a pointer, and the result of data() has no address, so
// the pointer is kept in a variable.
const int32_t* const identifierArray = identifiers.data();
const char* const* const japaneseTemplateArray = japaneseTemplates.data();

}  // namespace

// Takes the count, the facility and the columns directly, where the language table takes
// addresses. The extern declaration in the header gives this const object external linkage, which
// message_printer.cpp needs: it passes the same address to libvq when registering and when
// removing the table.
const MessageTable primaryMessageTable = {
    catalogSize, messageFacility, identifiers.data(), names.data(), englishTemplates.data(), "",
};

// Shares the identifiers column with the primary table, so a Japanese text cannot end up under
// another message's number.
const LanguageTable japaneseMessageTable = {
    &facility,
    &identifierArray,
    &japaneseTemplateArray,
    &messageCount,
};

}  // namespace zorrt
