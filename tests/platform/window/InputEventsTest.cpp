// A view's input signals: what connectView binds, disconnectView drops, and
// nothing else.
#include "platform/window/InputEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Writes down each handler that runs.
struct View {
    // Each handler leaves its own word and ignores its arguments, so the tests check which handler
    // ran and not the values it was given.
    void onMouseEntered() { seen.push_back("entered"); }
    void onMouseLeft() { seen.push_back("left"); }
    void onMouseWheel(int) { seen.push_back("wheel"); }
    void onMouseDown(unsigned, unsigned, Mouse::Button) { seen.push_back("down"); }
    void onMouseDoubleDown(unsigned, unsigned, Mouse::Button) { seen.push_back("double"); }
    void onMouseUp(unsigned, unsigned, Mouse::Button) { seen.push_back("up"); }
    void onMouseMoved(unsigned, unsigned) { seen.push_back("moved"); }
    void onTouchBegan(unsigned, unsigned, unsigned char) { seen.push_back("touch began"); }
    void onTouchEnded(unsigned, unsigned, unsigned char) { seen.push_back("touch ended"); }
    void onTouchMoved(unsigned, unsigned, unsigned char) { seen.push_back("touch moved"); }
    void onKeyPressed(Key::Code, bool, bool, bool) { seen.push_back("pressed"); }
    void onKeyReleased(Key::Code, bool, bool, bool) { seen.push_back("released"); }
    void onLostFocus() { seen.push_back("lost focus"); }

    std::vector<std::string> seen;
};

// Each signal a view takes, sent once, with the handler that hears it.
struct Sent {
    // Has to match the word that the View handler for this signal writes down.
    const char* heard;
    std::function<void()> send;
};

const std::vector<Sent>& viewSignals()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid. A
    // signal newly bound by connectView needs a row here, or neither its binding nor its removal
    // is tested.
    static const std::vector<Sent> sent{
        {"entered", [] { InputEvents::OnMouseEntered.emit(); }},
        {"left", [] { InputEvents::OnMouseLeft.emit(); }},
        {"wheel", [] { InputEvents::OnMouseWheel.emit(1); }},
        {"down", [] { InputEvents::OnMouseDown.emit(1, 2, Mouse::Left); }},
        {"double", [] { InputEvents::OnMouseDoubleDown.emit(1, 2, Mouse::Left); }},
        {"up", [] { InputEvents::OnMouseUp.emit(1, 2, Mouse::Left); }},
        {"moved", [] { InputEvents::OnMouseMoved.emit(1, 2); }},
        {"touch began", [] { InputEvents::OnTouchBegan.emit(1, 2, 0); }},
        {"touch ended", [] { InputEvents::OnTouchEnded.emit(1, 2, 0); }},
        {"touch moved", [] { InputEvents::OnTouchMoved.emit(1, 2, 0); }},
        {"pressed", [] { InputEvents::OnKeyPressed.emit(Key::A, false, false, false); }},
        {"released", [] { InputEvents::OnKeyReleased.emit(Key::A, false, false, false); }},
        {"lost focus", [] { InputEvents::OnLostFocus.emit(); }},
    };
    return sent;
}

// What a view leaves to others: text, size and the game's key-down and up.
void sendTheRest()
{
    // The key-down and key-up signals are separate from the pressed and released ones above, so a
    // view bound to the wrong pair would be noticed here.
    InputEvents::OnTextInput.emit(65);
    InputEvents::OnResize.emit(640, 480);
    InputEvents::OnKeyDown.emit(Key::A, false, false, false);
    InputEvents::OnKeyUp.emit(Key::A, false, false, false);
}

} // namespace

TEST(InputEventsTest, AViewHearsEachOfItsSignalsOnceUntilItIsDisconnected)
{
    View view;
    InputEvents::connectView(&view);
    // Connecting a second time must replace or skip the first binding. Otherwise each signal would
    // be heard twice.
    InputEvents::connectView(&view);
    for (const Sent& s : viewSignals()) {
        view.seen.clear();
        s.send();
        // Comparing the whole list catches a missing handler, a doubled one and a signal wired to
        // another handler. The clear before each send keeps the signals apart.
        EXPECT_EQ(view.seen, std::vector<std::string>{s.heard}) << "once, by its own handler";
    }
    view.seen.clear();
    sendTheRest();
    EXPECT_TRUE(view.seen.empty());

    // One disconnect has to undo both connects. The view is local while the signals outlive it, so
    // a binding left behind would point to a dead object.
    InputEvents::disconnectView(&view);
    for (const Sent& s : viewSignals())
        s.send();
    // The message is built only on failure, when the list has an entry, so front is not called on
    // an empty vector.
    EXPECT_TRUE(view.seen.empty()) << view.seen.front() << " still bound";
}
