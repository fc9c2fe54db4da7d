// State of the error machinery: CurrentErrorCode, InputErrorTrap,
// CurrentProcedure and the call sites the program's procedures set before
// each call of a run-time operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvalen {

// The segment at which the program's code is loaded. Every call site of the
// program lies in it; the ModuleHeader is at its offset 0.
inline constexpr std::uint16_t kProgramCodeSegment = 0x0E6C;

// A place in the program's code: the segment and the offset of the
// instruction that follows a call of a run-time operation.
struct CallSite {
  std::uint16_t segment = kProgramCodeSegment;
  std::uint16_t offset = 0;
  friend constexpr bool operator==(const CallSite&, const CallSite&) = default;
};

// The program procedure that is running. kNone before start-up enters the
// main procedure.
enum class Procedure : std::uint8_t { kNone, kMainProcedure, kZeroPad };

struct ErrorState {
  // The code of the error that ends the run: 1..255, a fatal 9xxxh code, or
  // 800Dh after a break; 0 until then.
  std::uint16_t currentErrorCode = 0;

  // InputErrorTrap: filled while the console input converts one typed item.
  // While it is filled, RaiseError hands the code straight back to the input
  // (RaisedError with trapped() true) and reports nothing.
  bool inputErrorTrap = false;

  Procedure currentProcedure = Procedure::kNone;

  // The last call site each procedure set. Without a current procedure the
  // site is the start of the program's code (offset 0, the ModuleHeader).
  std::array<CallSite, 3> callSites{};

  // Run-time operations entered and not yet left (see RuntimeOperation);
  // the overflow trap tells by it whether the program's own code trapped.
  std::uint16_t operationsInProgress = 0;

  // Where the error being reported was raised, found by RaiseError.
  CallSite errorSite{};

  CallSite& SiteOf(Procedure procedure) { return callSites[static_cast<std::size_t>(procedure)]; }
};

// Makes `procedure` current from construction until destruction, when the
// caller is current again (also when an error unwinds through it).
class ProcedureScope {
 public:
  ProcedureScope(ErrorState& errors, Procedure procedure)
      : errors_(errors), caller_(errors.currentProcedure) {
    errors_.currentProcedure = procedure;
  }
  ~ProcedureScope() { errors_.currentProcedure = caller_; }
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;

 private:
  ErrorState& errors_;
  Procedure caller_;
};

// Fills the InputErrorTrap for as long as it lives.
class InputErrorTrapScope {
 public:
  explicit InputErrorTrapScope(ErrorState& errors) : errors_(errors) {
    errors_.inputErrorTrap = true;
  }
  ~InputErrorTrapScope() { errors_.inputErrorTrap = false; }
  InputErrorTrapScope(const InputErrorTrapScope&) = delete;
  InputErrorTrapScope& operator=(const InputErrorTrapScope&) = delete;

 private:
  ErrorState& errors_;
};

// Marks a run-time operation as in progress for as long as it lives.
class RuntimeOperation {
 public:
  explicit RuntimeOperation(ErrorState& errors) : errors_(errors) {
    ++errors_.operationsInProgress;
  }
  ~RuntimeOperation() { --errors_.operationsInProgress; }
  RuntimeOperation(const RuntimeOperation&) = delete;
  RuntimeOperation& operator=(const RuntimeOperation&) = delete;

 private:
  ErrorState& errors_;
};

}  // namespace morvalen
