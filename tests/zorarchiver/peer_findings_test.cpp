// Archives that a differential run against unzip, bsdtar and 7z found zorarchiver reading
// otherwise: each now reads as the peers agree, or fails where extraction would.
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zortest;

namespace {

// Both archive tables below give bare file names that are joined to this folder. The archives are
// only read, and output goes to a temporary folder.
const fs::path kFindings = fs::path(PEER_FINDINGS);

// Windows refuses symbolic link entries before anything else is judged.
#ifdef _WIN32
const bool kLinksExtract = false;
#else
const bool kLinksExtract = true;
#endif

// A null password leaves the callback unset, which is how the "no key was given" case arises. The
// mode is Test, so a caller that wants files on disk must change it afterwards.
ZorArchOptions testWith(const char* password)
{
    ZorArchOptions options;
    options.mode = ZorArchOptions::Mode::Test;
    // The lambda keeps the pointer, not a copy of the text, so the string must outlive the
    // options. The callers pass literals, which do.
    if (password != nullptr)
        options.password = [password](std::string& into) {
            into = password;
            return true;
        };
    return options;
}

}  // namespace

TEST(PeerFindings, EachReadsAsThePeersAgree)
{
    struct Case {
        const char* archive;
        const char* password;
        bool passes;
        const char* message;  // a part of the first error, when it fails
        // Where links are refused up front, a row marked so is skipped even if it expects failure,
        // since the refusal would come with another message.
        bool link;            // the archive's entry is a symbolic link
    };
    const Case cases[] = {
        {"central-disk-number.zip", nullptr, true, "", false},
        {"end-central-disk.zip", nullptr, true, "", false},
        {"end-this-disk.zip", nullptr, true, "", false},
        {"encrypted-link.zip", "secret", true, "", true},
        {"encrypted-link-aes.zip", "secret", true, "", true},
        {"encrypted-link.zip", nullptr, false, "is encrypted and no key was given", true},
        {"end-claims-empty.zip", nullptr, false, "lists no entries, but local headers", false},
        {"long-link-target.zip", nullptr, false, "its link target is 5000 bytes long", true},
        {"prefixed-end-claims-empty.zip", nullptr, false, "lists no entries, but local headers",
         false},
        {"unicode-path-empty.zip", nullptr, true, "", false},
        {"unicode-path-empty-folder.zip", nullptr, true, "", false},
        {"aes-strength-disagrees.zip", "secret", false, "disagree on its encryption", false},
        {"aes-strength-invalid.zip", "secret", false, "its AES key strength 0", false},
    };
    for (const Case& c : cases) {
        if (c.link && !kLinksExtract)
            continue;
        // A fresh capture for each row, so that errors[0] below belongs to this archive and not to
        // an earlier one.
        Capture capture;
        const int status = zorarchiverExtract((kFindings / c.archive).string().c_str(), nullptr,
                                              testWith(c.password));
        EXPECT_EQ(status == 0, c.passes) << c.archive << "\n" << capture.allErrors();
        if (!c.passes) {
            // This must stop the test: errors[0] on an empty vector is undefined behaviour.
            ASSERT_FALSE(capture.errors.empty()) << c.archive;
            EXPECT_NE(capture.errors[0].find(c.message), std::string::npos)
                << c.archive << ": " << capture.errors[0];
        }
    }
}

// The names the peers agree on, where a Unicode path field is empty, of version 0, or stands
// over a name flagged UTF-8.
TEST(PeerFindings, NamesComeAsThePeersWriteThem)
{
    // Names are compared byte for byte: a folder keeps its trailing slash, and \xC3\xA9 is the
    // UTF-8 form of one accented letter.
    const std::pair<const char*, const char*> cases[] = {
        {"unicode-path-empty.zip", "a.txt"},
        {"unicode-path-empty-folder.zip", "d/"},
        {"unicode-path-version-0.zip", "A.txt"},
        {"unicode-path-over-utf8.zip", "\xC3\xA9.txt"},
    };
    for (const auto& [archive, name] : cases) {
        std::vector<ZorArchEntry> entries;
        Capture capture;
        ASSERT_TRUE(listZipEntries((kFindings / archive).string().c_str(), entries))
            << archive << "\n"
            << capture.allErrors();
        ASSERT_EQ(entries.size(), 1u) << archive;
        EXPECT_EQ(entries[0].name, name) << archive;
        EXPECT_EQ(entries[0].refusal, "") << archive;
    }
}

#ifndef _WIN32
TEST(PeerFindings, AnEncryptedLinkIsMadeWithItsTarget)
{
    TempFolder tmp;
    for (const char* archive : {"encrypted-link.zip", "encrypted-link-aes.zip"}) {
        ZorArchOptions options = testWith("secret");
        options.mode = ZorArchOptions::Mode::Extract;
        // One destination per archive, so the link made from the first cannot satisfy the check
        // for the second.
        const fs::path destination = tmp / archive;
        Capture capture;
        ASSERT_EQ(zorarchiverExtract((kFindings / archive).string().c_str(),
                                     destination.string().c_str(), options),
                  0)
            << capture.allErrors();
        bool linked = false;
        // symlink_status looks at the link itself; fs::status would follow it and never report a
        // link.
        for (const std::string& name : listTree(destination))
            if (fs::is_symlink(fs::symlink_status(destination / name))) {
                linked = true;
                EXPECT_FALSE(fs::read_symlink(destination / name).empty()) << archive;
            }
        // Without this flag, an extraction that made no link would pass, as the loop would have
        // checked nothing.
        EXPECT_TRUE(linked) << archive;
    }
}
#endif
