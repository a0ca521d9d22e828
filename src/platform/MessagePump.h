#pragma once
// Long commands let the window repaint between steps; without a window this
// does nothing.
#include <functional>

namespace MessagePump {
void SetHandler(std::function<void()> handler);
void ProcessMessages();
}
