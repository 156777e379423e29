// The connection caption built from a connection's facts: every rule of the
// shared table (ConnectionCaptionCases.h), in each form it names.
#include "common/ConnectionCaption.h"
#include "tests/support/ConnectionCaptionCases.h"

#include <gtest/gtest.h>

TEST(ConnectionCaption, EveryRuleOfTheCaptionFromTheFacts)
{
    for (const testsupport::ConnectionCaptionCase& c : testsupport::ConnectionCaptionCases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatConnectionCaption(c.facts, c.bFullForm, c.bWithDbms), c.expected);
    }
}
