#pragma once

#include "common/NoticeRecorder.h"
#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyReference.h"
#include "core/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KRN::Test {

// A target and source of every value type the logic components handle, and
// properties that cannot be read (write-only, callback) or that count reads.
class Sink : public Component {
    KRN_COMPONENT(Sink, Component, 0)
public:
    static void declareProperties(ComponentProperties<Sink>& p);

    bool b = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0.0f;
    double f64 = 0.0;
    Symbol sym;
    FixedSymbol fsym;
    Symbol label; // a name (type 48)
    V2f v2{0.0f, 0.0f};
    V3f v3{0.0f, 0.0f, 0.0f};
    V4f v4{0.0f, 0.0f, 0.0f, 0.0f};
    Color4f color{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> f32s;
    std::vector<uint8_t> u8s;
    std::vector<V2f> v2s;
    std::vector<Symbol> syms;
    std::vector<FixedSymbol> fsyms;
    Layer::Value layer = Layer::Back;
    uint32_t body = 2; // "dynamic"
    std::string text;

    // Read through a getter that counts its calls.
    float counted() const
    {
        ++reads;
        return f32;
    }
    void setHidden(float value) { hidden = value; }
    void poke() { ++pokes; }

    mutable int reads = 0;
    float hidden = 0.0f;
    int pokes = 0;
};

// The names of a class's properties ("Class" or "Class::Def") in registration order.
std::vector<std::string> classPropertyNames(const char* className);

// Registrations, pools, a node pool, the reference groups and clean events;
// a clean slate after. Nodes load in the scene state "loading" (init stage
// Created); start() brings them to SceneLoaded as a level load does.
class LogicTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void setSceneState(int state) { Singleton<SceneManager>::instance()->setSceneState(state); }
    // A root node from scene XML.
    static Node* load(const char* xml);
    // Init stage SceneLoaded for every node; later loads run it themselves.
    static void start();

    static Event* event(Node* node, const char* name)
    {
        return Singleton<EventManager>::instance()->getEvent(node, name);
    }
    static void fire(Node* node, const char* name) { event(node, name)->emit(nullptr); }
    static void fireGlobal(const char* name)
    {
        Singleton<EventManager>::instance()->getEvent(Symbolize(name))->emit(nullptr);
    }
    static void frame() { ComponentManager::updateComponents(UpdateStage::FrameLogic); }

    template <class T>
    static T* get(Node* node, const char* name = nullptr)
    {
        return static_cast<T*>(node->getComponentByType(T::_info.type, false, name ? Symbolize(name) : Symbol()));
    }
    // Writes a live property of a component by its text, as the editor does.
    static void setText(Component* c, const char* property, const char* text)
    {
        c->getProperty(property)->setString(c, text);
    }

    static std::vector<std::string> propertyNames(const char* className) { return classPropertyNames(className); }

    const std::vector<NoticeRecorder::Notice>& notifications() const { return notices.notices(); }
    size_t noticeMark() const { return notices.mark(); }
    std::vector<NoticeRecorder::Notice> noticesSince(size_t mark) const { return notices.since(mark); }
    NoticeRecorder notices;
};

} // namespace KRN::Test
