// The message language in use, chosen by the application or taken from the environment.
#ifndef LIBVQ_LANGUAGE_H
#define LIBVQ_LANGUAGE_H

namespace vq {

enum class Language { English, Japanese };

// The language in use; reads the environment the first time after start or after a reset.
Language currentLanguage();
// Chooses the language by tag ("ja..." is Japanese, anything else English); null goes back to
// the environment, read again on next use.
void chooseLanguage(const char* tag);
// "ja" or "en".
const char* languageCode(Language language);
// The language a tag names: "ja..." is Japanese, anything else English.
Language languageOfTag(const char* tag);

}  // namespace vq

#endif  // LIBVQ_LANGUAGE_H
