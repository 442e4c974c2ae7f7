// The global shortcut and the focus-and-paste cases, run against the fakes and
// against X11 (key grabs on the root window, XTEST, a window manager).
#include "tests/platform/KeyboardContract.h"

#include <vector>

namespace norvessa::test {

namespace {

// States what a global shortcut and a focus-and-paste backend must do, using only the driver, so
// the same cases fit any backend. A shortcut case attaches a counter, grabs a combination, lets
// the driver press keys and compares the count. Expected presses are awaited with waitUntil, while
// settle comes before checking that nothing more arrived. Focus cases open text fields through the
// driver, activate one and read back what was pasted.
struct Counter {
    int presses = 0;
    // The handler keeps a pointer to this counter, so the counter must stay in place while presses
    // can still be delivered.
    void attach(GlobalShortcut& s) {
        s.setPressedHandler([this] { ++presses; });
    }
};

}  // namespace

TEST_P(ShortcutContract, AHeldShortcutReportsEachPressAlsoWithTheLockKeysOn) {
    auto shortcut = driver->makeShortcut();
    Counter c;
    c.attach(*shortcut);
    ASSERT_EQ(shortcut->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);

    driver->userPresses("Ctrl+Alt+V");
    EXPECT_TRUE(driver->waitUntil([&] { return c.presses == 1; })) << c.presses;
    driver->userPresses("Ctrl+Alt+V", true);
    EXPECT_TRUE(driver->waitUntil([&] { return c.presses == 2; })) << c.presses;
    // Other keys, and the key with other modifiers, are not the shortcut.
    driver->userPresses("Ctrl+Alt+B");
    driver->userPresses("Ctrl+Shift+Alt+V");
    // Gives a wrongly reported press time to arrive. Without it the count could still be 2 only
    // because the check came too early.
    driver->settle();
    EXPECT_EQ(c.presses, 2);
}

TEST_P(ShortcutContract, AKeyHeldDownCountsOnce) {
    auto shortcut = driver->makeShortcut();
    Counter c;
    c.attach(*shortcut);
    ASSERT_EQ(shortcut->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
    driver->userHolds("Ctrl+Alt+V");
    // Waits for at least one, not exactly one: wrongly counted repeats might already have passed
    // 1, and the exact check after settle is the one that shows them.
    EXPECT_TRUE(driver->waitUntil([&] { return c.presses >= 1; }));
    driver->settle();
    EXPECT_EQ(c.presses, 1);
    driver->userPresses("Ctrl+Alt+V");
    EXPECT_TRUE(driver->waitUntil([&] { return c.presses == 2; })) << "a new press after the release counts";
}

TEST_P(ShortcutContract, AShortcutAnotherProgramHoldsIsTakenUntilThatProgramEnds) {
    auto first = driver->makeShortcut();
    auto second = driver->makeShortcut();
    Counter a;
    Counter b;
    a.attach(*first);
    b.attach(*second);
    ASSERT_EQ(first->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
    // The refused shortcut keeps its handler but must receive nothing, which the b.presses check
    // below confirms.
    EXPECT_EQ(second->grab("Ctrl+Alt+V"), ShortcutResult::Taken);

    driver->userPresses("Ctrl+Alt+V");
    EXPECT_TRUE(driver->waitUntil([&] { return a.presses == 1; }));
    driver->settle();
    EXPECT_EQ(b.presses, 0);

    // Destroying the holder must free the combination without a release call. The refused shortcut
    // is not queued for it and has to grab again.
    first.reset();
    EXPECT_EQ(second->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
    driver->userPresses("Ctrl+Alt+V", true);
    EXPECT_TRUE(driver->waitUntil([&] { return b.presses == 1; }));
}

TEST_P(ShortcutContract, ANewSequenceFreesTheOldOneAndTheEmptyOneHoldsNothing) {
    auto shortcut = driver->makeShortcut();
    auto other = driver->makeShortcut();
    Counter c;
    c.attach(*shortcut);
    ASSERT_EQ(shortcut->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
    ASSERT_EQ(shortcut->grab("Ctrl+Shift+F12"), ShortcutResult::Grabbed);
    // Succeeds only if the second grab gave up the first combination: one shortcut object holds at
    // most one.
    EXPECT_EQ(other->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);

    // The handler was attached before the first grab and must still work for the new combination.
    driver->userPresses("Ctrl+Shift+F12");
    EXPECT_TRUE(driver->waitUntil([&] { return c.presses == 1; }));

    // An empty sequence reports Off, not Invalid, and still drops Ctrl+Shift+F12, as the next grab
    // by the other shortcut proves.
    EXPECT_EQ(shortcut->grab(""), ShortcutResult::Off);
    EXPECT_EQ(other->grab("Ctrl+Shift+F12"), ShortcutResult::Grabbed);
    other->release();
    ASSERT_EQ(shortcut->grab("Meta+Insert"), ShortcutResult::Grabbed);
    shortcut->release();
    EXPECT_EQ(other->grab("Meta+Insert"), ShortcutResult::Grabbed);
}

TEST_P(ShortcutContract, WhatIsNotOneKeyWithModifiersIsInvalidAndFreesTheOldOne) {
    auto shortcut = driver->makeShortcut();
    auto other = driver->makeShortcut();
    // In order: two key strokes, a modifier alone, a missing key after the last plus, a modifier
    // that is not accepted, and an unknown key name.
    for (const char* sequence : {"Ctrl+Alt+V, X", "Ctrl", "Ctrl+Alt+", "Hyper+Q", "Ctrl+NoSuchKey"}) {
        SCOPED_TRACE(sequence);
        // Grabbed anew each round, because the invalid sequence of the round before must have
        // freed it.
        ASSERT_EQ(shortcut->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
        EXPECT_EQ(shortcut->grab(sequence), ShortcutResult::Invalid);
        EXPECT_EQ(other->grab("Ctrl+Alt+V"), ShortcutResult::Grabbed);
        // Without this the next round's first grab would find the combination taken.
        other->release();
    }
}

TEST_P(FocusContract, TheFocusGoesBackToAWindowAndThePasteKeysPasteThere) {
    struct Case {
        PasteKeys keys;
        const char* text;
    };
    // The second text goes beyond ASCII, so a paste that damages UTF-8 fails the comparison.
    const Case cases[] = {{PasteKeys::CtrlV, "pasted with Ctrl+V"},
                          {PasteKeys::ShiftInsert, "Grüße \xE2\x9C\x93"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::uint64_t target = driver->openTextField();
        const std::uint64_t other = driver->openTextField();
        ASSERT_NE(target, 0u);
        ASSERT_NE(other, target);
        // The window opened last has the focus, so activating the first one is a real change and
        // not a call that could pass by doing nothing.
        EXPECT_EQ(driver->focus().activeWindow(), other);

        ASSERT_TRUE(driver->focus().activate(target, 3000));
        EXPECT_EQ(driver->focus().activeWindow(), target);
        // The text must be on the clipboard before the paste keys are typed, and the target must
        // already have the focus.
        driver->ownClipboardText(c.text);
        ASSERT_TRUE(driver->focus().typePaste(c.keys));
        EXPECT_EQ(driver->fieldText(target, c.text), c.text);
        // Both fields are new in each round, so any text here means the paste went to the wrong
        // window.
        EXPECT_EQ(driver->fieldText(other, ""), "");
        driver->closeTextField(other);
        driver->closeTextField(target);
    }
}

TEST_P(FocusContract, AWindowThatIsGoneCannotHaveTheFocus) {
    const std::uint64_t window = driver->openTextField();
    driver->closeTextField(window);
    EXPECT_FALSE(driver->focus().activate(window, 500));
    // Zero stands for no window, so it must be refused just like the number of a closed one.
    EXPECT_FALSE(driver->focus().activate(0, 500));
}

}  // namespace norvessa::test
