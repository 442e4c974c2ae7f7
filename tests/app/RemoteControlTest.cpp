// A command line's request reaches the application's commands: each word its
// own command, a clip ID read whole, a text made valid UTF-8 before it is added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/RemoteControl.h"
#include "core/Utf8.h"
#include "remote/Protocol.h"
#include "store/ClipQueries.h"

namespace norvessa::testing {
namespace {

class RecordedCommands final : public AppCommands {
  public:
    std::vector<std::string> calls;
    void show() override { calls.push_back("show"); }
    void toggle() override { calls.push_back("toggle"); }
    void quit() override { calls.push_back("quit"); }
    std::vector<ClipSummary> list(std::int64_t) override {
        ADD_FAILURE() << "list is the command's own read";
        return {};
    }
    StoredClip get(std::int64_t) override {
        ADD_FAILURE() << "get is the command's own read";
        return {};
    }
    void copy(std::int64_t id) override { calls.push_back("copy " + std::to_string(id)); }
    std::int64_t add(std::string text) override {
        calls.push_back("add " + text);
        return 1;
    }
};

TEST(RemoteControl, EachRequestGoesToItsCommandAndAWrongOneIsRefused) {
    struct Case {
        remote::Request request;
        std::vector<std::string> calls;
        std::string error;  // empty: answered ok
    };
    const Case cases[] = {
        {{"show", "", ""}, {"show"}, ""},
        {{"toggle", "", ""}, {"toggle"}, ""},
        {{"quit", "", ""}, {"quit"}, ""},
        {{"copy", "42", ""}, {"copy 42"}, ""},
        {{"copy", "4x", ""}, {}, "'4x' is not a clip ID"},
        {{"copy", "", ""}, {}, "'' is not a clip ID"},
        {{"copy", "99999999999999999999", ""}, {}, "'99999999999999999999' is not a clip ID"},
        {{"add", "", "two\nlines"}, {"add two\nlines"}, ""},
        {{"list", "", ""}, {}, "unknown request 'list'"},
        {{"paste", "", ""}, {}, "unknown request 'paste'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.command + " " + c.request.argument);
        RecordedCommands commands;
        remote::Request request = c.request;
        const remote::Reply reply = answerCommandLine(commands, request);
        EXPECT_EQ(reply.ok, c.error.empty());
        EXPECT_EQ(reply.message, c.error);
        EXPECT_EQ(commands.calls, c.calls);
    }
}

TEST(RemoteControl, AnAddThatIsNoUtf8IsMadeValidFirst) {
    RecordedCommands commands;
    remote::Request request{"add", "", "caf\xe9"};
    ASSERT_TRUE(answerCommandLine(commands, request).ok);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_TRUE(isValidUtf8(commands.calls[0]));
    EXPECT_EQ(commands.calls[0].rfind("add caf", 0), 0u) << commands.calls[0];
}

}  // namespace
}  // namespace norvessa::testing
