/*
 * Answers each hit with the same log line, whatever damage is passed in.
 */
#include "game/enemies/tc.h"

#include "platform/core/log.h"

namespace game {

void TC::describe(engine::ClassBuilder<TC>& c) { c.field("mto", &TC::mto).method("TakeDamage", &TC::TakeDamage); }
LAB_COMPONENT(TC);

void TC::TakeDamage(int) { engine::log::info("Hit"); }

} // namespace game
