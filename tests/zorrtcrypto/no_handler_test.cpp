// Before any handler is installed, messages are dropped and every operation still works.
#include "support.h"

#include <gtest/gtest.h>

using namespace zorrtcrypto_test;

namespace {

TEST(NoHandler, FailuresAreReportedNowhereAndStillFail)
{
    EXPECT_EQ(zorrtcryptoContextFromKey(nullptr), nullptr);
    EXPECT_EQ(zorrtcryptoContextFromKeyFile("/nonexistent/zorrtcrypto.key"), nullptr);
    TransformPtr transform(getClearTransform(nullptr, 0));
    Bytes stored = clearText(60);
    ZorByteArray in, out;
    lend(stored, in);
    EXPECT_FALSE(transform->apply(&in, &out, nullptr));
    EXPECT_TRUE(isEmpty(out));
}

}  // namespace
