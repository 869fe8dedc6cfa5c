#pragma once
// A holder as a grab leaves it, without ropes: the node's Grabber holds the
// object and the object lists the node. Only such a holder counts; a bare
// entry in the list is a stale one.
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "core/Node.h"

#include <gtest/gtest.h>

namespace KorrinGames::Test {

inline void holdBy(KRN::Node* holder, Grabable* grabable)
{
    Grabber* grabber = holder->getComponent<Grabber>();
    ASSERT_NE(grabber, nullptr) << "a holder answers for its entry with its Grabber";
    grabber->setTargetGrabable(grabable);
    grabber->setGrabState(Grabber::Holding);
    grabable->grabbers.push_back(holder->handle);
}

// The holder lets go as the list does not hear of it: its Grabber idles and
// its entry stays, stale.
inline void letGoUnheard(KRN::Node* holder)
{
    Grabber* grabber = holder->getComponent<Grabber>();
    ASSERT_NE(grabber, nullptr);
    grabber->setGrabState(Grabber::Idle);
}

} // namespace KorrinGames::Test
