/*
 * Checks the order in which a signal calls its receivers and what happens when the connections
 * change while an emission is under way. Receivers append their names to the shared g_calls, which
 * the fixture clears before each emission, so a test compares the complete order of calls with a
 * list. What a receiver does inside its call is set beforehand through its pointers and flags. The
 * last two tests use signals of their own, for arguments and for destruction.
 */
#include "base/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

std::vector<std::string> g_calls;

struct Receiver {
    std::string name;
    Signal0<void>* signal = nullptr;
    Receiver* victim = nullptr;
    Receiver* newcomer = nullptr;
    bool disconnectAllInCall = false;
    bool reemit = false;

    void onSignal()
    {
        g_calls.push_back(name);
        if (victim)
            signal->disconnect(victim);
        if (newcomer)
            signal->connectMethod<Receiver, &Receiver::onSignal>(newcomer);
        if (disconnectAllInCall)
            signal->disconnectAll();
        if (reemit) {
            // Cleared before emitting again, or the nested call would reach this receiver and
            // recurse without end.
            reemit = false;
            g_calls.push_back("(inner)");
            signal->emit();
            g_calls.push_back("(outer)");
        }
    }
    void other() { g_calls.push_back(name + ".other"); }
    void describe() const { g_calls.push_back(name + ".const"); }
};

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }

    void connect(Receiver& r)
    {
        r.signal = &signal;
        signal.connectMethod<Receiver, &Receiver::onSignal>(&r);
    }

    std::vector<std::string> emit()
    {
        g_calls.clear();
        signal.emit();
        return g_calls;
    }

    Signal0<void> signal;
    Receiver a{"A"}, b{"B"}, c{"C"}, d{"D"};
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(SignalTest, NewestReceiverIsCalledFirst)
{
    connect(a);
    connect(b);
    connect(c);
    EXPECT_EQ(emit(), (Calls{"C", "B", "A"}));
}

TEST_F(SignalTest, ReceiverDisconnectedBeforeItsTurnIsNotCalled)
{
    connect(a);
    connect(b);
    connect(c);
    // B is called before A, so A is removed while its turn is still to come and must be skipped.
    b.victim = &a;
    EXPECT_EQ(emit(), (Calls{"C", "B"}));
    EXPECT_FALSE(signal.isConnected(&a));
    EXPECT_EQ(emit(), (Calls{"C", "B"}));
}

TEST_F(SignalTest, ReceiverMayDisconnectItself)
{
    connect(a);
    connect(b);
    connect(c);
    b.victim = &b;
    EXPECT_EQ(emit(), (Calls{"C", "B", "A"}));
    EXPECT_EQ(emit(), (Calls{"C", "A"}));
}

TEST_F(SignalTest, ReceiverConnectedDuringEmissionWaitsForTheNextOne)
{
    connect(a);
    connect(b);
    d.signal = &signal;
    // D is connected during B's call. New receivers go to the front, so D is missed now and comes
    // first next time.
    b.newcomer = &d;
    EXPECT_EQ(emit(), (Calls{"B", "A"}));
    b.newcomer = nullptr;
    EXPECT_EQ(emit(), (Calls{"D", "B", "A"}));
}

TEST_F(SignalTest, DisconnectAllDuringEmissionEndsItNormally)
{
    connect(a);
    connect(b);
    connect(c);
    b.disconnectAllInCall = true;
    // A was still waiting when B removed everyone, so the walk stops there without touching the
    // removed bindings.
    EXPECT_EQ(emit(), (Calls{"C", "B"}));
    EXPECT_EQ(signal.numConnections(), 0u);
    EXPECT_EQ(emit(), Calls{});
}

TEST_F(SignalTest, NestedEmissionWalksEveryoneThenOuterResumes)
{
    connect(a);
    connect(b);
    connect(c);
    b.reemit = true;
    // B's nested emission runs through C, B and A in full. The outer one then continues after B,
    // so A is called a second time.
    EXPECT_EQ(emit(), (Calls{"C", "B", "(inner)", "C", "B", "A", "(outer)", "A"}));
}

TEST_F(SignalTest, OneBindingPerObjectKeepsTheFirstMethod)
{
    signal.connectMethod<Receiver, &Receiver::onSignal>(&a);
    // The object is already connected, so this second method is ignored and does not replace the
    // first.
    signal.connectMethod<Receiver, &Receiver::other>(&a);
    EXPECT_EQ(signal.numConnections(), 1u);
    EXPECT_EQ(emit(), Calls{"A"});
}

TEST_F(SignalTest, DisconnectingAnUnknownObjectDoesNothing)
{
    connect(a);
    signal.disconnect(&b);
    EXPECT_EQ(emit(), Calls{"A"});
}

TEST_F(SignalTest, ConstMethodsCanBeBound)
{
    const Receiver& constant = c;
    signal.connectMethod<Receiver, &Receiver::describe>(&constant);
    EXPECT_EQ(emit(), Calls{"C.const"});
}

namespace {
struct KeyListener {
    std::vector<std::string> seen;
    void onKey(int key, bool alt, bool control, bool shift)
    {
        seen.push_back(std::to_string(key) + (alt ? "a" : "") + (control ? "c" : "") + (shift ? "s" : ""));
    }
};
} // namespace

TEST(Signal, PassesEveryArgument)
{
    Signal4<void, int, bool, bool, bool> signal;
    KeyListener listener;
    signal.connectMethod<KeyListener, &KeyListener::onKey>(&listener);
    // The letters show which flags arrived: false, true, true gives "cs", so swapped arguments
    // would change the text.
    signal.emit(299, false, true, true);
    signal.emit(97, true, false, false);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"299cs", "97a"}));
}

TEST(Signal, DestructionRemovesEveryBinding)
{
    // Leak checking catches bindings the destructor forgets.
    auto* signal = new Signal1<void, void*>;
    struct R {
        void on(void*) {}
    } r1, r2;
    signal->connectMethod<R, &R::on>(&r1);
    signal->connectMethod<R, &R::on>(&r2);
    EXPECT_EQ(signal->numConnections(), 2u);
    delete signal;
}
