/*
 * Checks that system errors keep their code and text, and that a Failure is true or false by its
 * kind while carrying the system error behind it.
 */
#include "system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

enum class StepKind { None, Refused };

TEST(SystemError, AnErrnoValueKeepsItsCodeAndTheCLibrarysText)
{
    for (const int code : {ENOENT, EACCES, ELOOP}) {
        const zorcommon::SystemError error = zorcommon::errnoError(code);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.text, std::strerror(code));
        EXPECT_TRUE(error);
    }
    EXPECT_FALSE(zorcommon::SystemError{});
}

TEST(SystemError, ErrnoIsReadAsItStandsWhenAsked)
{
    // Set immediately before the read, since other library calls may change errno.
    errno = EEXIST;
    EXPECT_EQ(zorcommon::lastErrnoError().code, EEXIST);
}

TEST(Failure, IsTrueOnlyForAKindOtherThanNoneAndCarriesItsCause)
{
    EXPECT_FALSE(zorcommon::Failure<StepKind>{});
    const zorcommon::Failure<StepKind> failure(StepKind::Refused, zorcommon::errnoError(EPERM));
    // Stops the test here if the failure is false, before its fields are compared.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure.kind, StepKind::Refused);
    EXPECT_EQ(failure.system.code, EPERM);
}

}  // namespace
