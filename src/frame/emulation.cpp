#include "frame/emulation.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/runtime.h"
#include "core/vector_numbers.h"
#include "frame/frame_handlers.h"

namespace morvalen {
namespace {

constexpr std::string_view kNo87Entry = "NO87=";
constexpr std::uint16_t kEquipmentCoprocessor = 0x0002;
// 34h to 3Dh are the emulation's entry points; 3Eh is only saved.
constexpr std::size_t kTakenEmulationVectors = 10;
constexpr machine::Handle kStandardOutput = 1;

// The entry NO87=... of the environment, if there is one.
std::optional<std::string_view> No87Value(Runtime& rt) {
  for (const std::string& entry : rt.dos().Environment()) {
    const std::string_view e = entry;
    if (e.starts_with(kNo87Entry)) return e.substr(kNo87Entry.size());
  }
  return std::nullopt;
}

void ShowNo87Value(Runtime& rt, std::string_view value) {
  const std::size_t start = value.find_first_not_of(' ');
  if (start == std::string_view::npos) return;
  const std::string_view shown = value.substr(start);
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(shown.data()),
                                            shown.size()};
  rt.dos().Write(kStandardOutput, bytes);
  constexpr std::array<std::uint8_t, 2> kLineEnd{0x0D, 0x0A};
  rt.dos().Write(kStandardOutput, kLineEnd);
}

machine::InterruptVector EmulationEntry(std::size_t index) {
  return machine::InterruptVector{
      kRuntimeCodeSegment,
      static_cast<std::uint16_t>(kFirstEmulationEntryOffset + index * kEmulationEntryStride),
      {}};
}

// Whether the coprocessor is used: not with NO87 in the environment (whose
// value is shown), else as the BIOS equipment list says.
bool UseCoprocessor(Runtime& rt) {
  if (const auto no87 = No87Value(rt)) {
    ShowNo87Value(rt, *no87);
    return false;
  }
  return (rt.machine.bios().equipment & kEquipmentCoprocessor) != 0;
}

// 34h to 3Eh saved, 34h to 3Dh pointed at the emulation's entries.
void TakeEmulationVectors(Runtime& rt) {
  std::array<machine::InterruptVector, kSavedEmulationVectors> saved;
  for (std::size_t i = 0; i < kSavedEmulationVectors; ++i) {
    saved[i] = rt.dos().GetVector(static_cast<std::uint8_t>(vector::kFirstEmulation + i));
  }
  rt.frame.savedEmulationVectors = std::move(saved);
  for (std::size_t i = 0; i < kTakenEmulationVectors; ++i) {
    rt.dos().SetVector(static_cast<std::uint8_t>(vector::kFirstEmulation + i), EmulationEntry(i));
  }
}

// With a coprocessor: its error vector 02h and the break hook on 23h.
void TakeCoprocessorVectors(Runtime& rt) {
  FrameState& f = rt.frame;
  f.savedCoprocessorVector = rt.dos().GetVector(vector::kCoprocessor);
  rt.dos().SetVector(vector::kCoprocessor,
                     machine::InterruptVector{kRuntimeCodeSegment, kCoprocessorErrorOffset, {}});
  f.savedBreakVector = rt.dos().GetVector(vector::kBreak);
  rt.dos().SetVector(vector::kBreak,
                     machine::InterruptVector{kRuntimeCodeSegment, kBreakHookOffset, {}});
}

}  // namespace

void StartEmulation(Runtime& rt) {
  rt.frame.coprocessor = UseCoprocessor(rt);
  TakeEmulationVectors(rt);
  if (rt.frame.coprocessor) TakeCoprocessorVectors(rt);
}

void ShutDownEmulation(Runtime& rt) {
  FrameState& f = rt.frame;
  if (f.savedEmulationVectors) {
    for (std::size_t i = 0; i < kSavedEmulationVectors; ++i) {
      rt.dos().SetVector(static_cast<std::uint8_t>(vector::kFirstEmulation + i),
                         (*f.savedEmulationVectors)[i]);
    }
  }
  if (f.savedCoprocessorVector) rt.dos().SetVector(vector::kCoprocessor, *f.savedCoprocessorVector);
  // DOS itself takes 23h back from the program segment prefix when the
  // process ends; the machine keeps no prefix, so the emulation does it.
  if (f.savedBreakVector) rt.dos().SetVector(vector::kBreak, *f.savedBreakVector);
}

}  // namespace morvalen
