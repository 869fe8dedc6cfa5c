#pragma once

#include <list>
#include <map>

namespace Widgets {

namespace Controls {
class Base;
}

// Control animations, run by every canvas think on the toolkit clock.
namespace Anim {

class Animation {
public:
    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    virtual void Think() {}
    virtual bool Finished() { return false; }
    virtual ~Animation() = default;

    Controls::Base* m_Control = nullptr;

protected:
    virtual void OnStart() {}
    virtual void Run(float) {}
    virtual void OnFinish() {}
};

// From now + delay for length seconds; the progress is raised to the ease
// exponent before it is applied.
class TimedAnimation : public Animation {
public:
    TimedAnimation(float length, float delay = 0.0f, float ease = 1.0f);

    void Think() override;
    bool Finished() override { return m_bFinished; }

private:
    float m_fStart;
    float m_fEnd;
    float m_fEase;
    bool m_bStarted = false;
    bool m_bFinished = false;
};

namespace Size {

// Changes one side of the control from the start size by change; at the end
// the control is hidden when asked to, and shown otherwise.
class Change : public TimedAnimation {
protected:
    using Setter = bool (Controls::Base::*)(int);
    Change(Setter set, int startSize, int change, float length, bool hide, float delay, float ease);

    void OnStart() override;
    void Run(float delta) override;
    void OnFinish() override;

private:
    Setter m_set;
    int m_iStartSize;
    int m_iDelta;
    bool m_bHide;
};

class Width : public Change {
public:
    Width(int startSize, int change, float length, bool hide = false, float delay = 0.0f, float ease = 1.0f);
};

class Height : public Change {
public:
    Height(int startSize, int change, float length, bool hide = false, float delay = 0.0f, float ease = 1.0f);
};

} // namespace Size

using List = std::list<Animation*>;
// Owned; a control's list stays (possibly empty) until the control goes.
extern std::map<Controls::Base*, List> g_Animations;

void Add(Controls::Base* control, Animation* animation);
void Cancel(Controls::Base* control);
void Think();

} // namespace Anim

} // namespace Widgets
