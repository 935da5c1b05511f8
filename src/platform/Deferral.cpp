/*
 * Deferral queues closures and replays them. A thread-local pointer names the one in use, and each
 * DeferralScope restores the previous pointer, so scopes nest.
 */
#include "platform/Deferral.h"

#include <utility>

namespace platform {
namespace {
thread_local Deferral* installed = nullptr;
}

void Deferral::Add(std::function<void()> effect) {
  effects_.push_back(std::move(effect));
}

void Deferral::Replay() {
  std::vector<std::function<void()>> effects;
  // Swapping first means effects added during replay wait for the next Replay.
  effects.swap(effects_);
  for (const auto& effect : effects) effect();
}

Deferral* ThreadDeferral() {
  return installed;
}

DeferralScope::DeferralScope(Deferral& deferral) : previous_(installed) {
  installed = &deferral;
}

DeferralScope::~DeferralScope() {
  installed = previous_;
}

}  // namespace platform
