/*
 * Keeps one process-wide callback and runs it on request; an empty one is skipped.
 */
#include "platform/MessagePump.h"

namespace {
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
}

void MessagePump::SetHandler(std::function<void()> handler) { Handler() = std::move(handler); }

void MessagePump::ProcessMessages() {
  if (Handler()) Handler()();
}
