// The key prompt. The pause before the wait stands for the counting loop of
// 200 x 1000 turns, about 200 ms: keys hit in the moment the prompt appears
// are not taken as the answer, and the flush discards them.
#include "frame/key_prompt.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "core/messages.h"
#include "core/runtime.h"

namespace morvalen {
namespace {

constexpr std::uint8_t kInputWithoutEcho = 0x07;
constexpr auto kPause = std::chrono::milliseconds(200);

}  // namespace

void KeyPrompt(Runtime& rt) {
  WriteLineEnd(rt);
  WriteMessage(rt, message::kKeyPrompt);
  // The prompt is on the display for the whole pause, so a key hit as it
  // appears falls into the pause and is discarded with the type-ahead.
  rt.machine.video().Flush();
  std::this_thread::sleep_for(kPause);
  rt.dos().FlushAndInput(kInputWithoutEcho);
  WriteLineEnd(rt);
}

}  // namespace morvalen
