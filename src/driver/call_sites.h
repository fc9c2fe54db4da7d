// The call sites of the program's procedures: one fixed place in the
// program's code for every call of a run-time operation, set right before
// the call (SetCallSite, frame/call_site.h). The offsets ascend in code
// order and are the same in every run and build.
//
// Layout of the program's code segment:
//   0000h..002Fh  the ModuleHeader
//   0030h..00FFh  the main procedure
//   0100h..017Fh  ZeroPad
#pragma once

#include <cstdint>

#include "frame/error_state.h"

namespace morvalen {

// The main procedure's calls go here, named kMain<Operation>, each an offset
// from kMainProcedureCode (0030h, frame/module_header.h) up to
// kMainProcedureCodeEnd, ascending in the order of its calls.
inline constexpr std::uint16_t kMainProcedureCodeEnd = 0x0100;

inline constexpr std::uint16_t kZeroPadCode = 0x0100;
inline constexpr std::uint16_t kZeroPadCodeEnd = 0x0180;

// ZeroPad's calls, in the order it makes them.
inline constexpr CallSite kZeroPadIntegerText{kProgramCodeSegment, 0x010E};
inline constexpr CallSite kZeroPadTrimLeadingBlanks{kProgramCodeSegment, 0x0113};
inline constexpr CallSite kZeroPadAssignTrimmed{kProgramCodeSegment, 0x011C};
inline constexpr CallSite kZeroPadTextLength{kProgramCodeSegment, 0x0125};
inline constexpr CallSite kZeroPadRepeatFirstChar{kProgramCodeSegment, 0x0135};
inline constexpr CallSite kZeroPadConcatText{kProgramCodeSegment, 0x0142};
inline constexpr CallSite kZeroPadAssignResult{kProgramCodeSegment, 0x014B};
inline constexpr CallSite kZeroPadReleaseTrimmed{kProgramCodeSegment, 0x0153};
inline constexpr CallSite kZeroPadCopyResult{kProgramCodeSegment, 0x015E};
inline constexpr CallSite kZeroPadReleaseResult{kProgramCodeSegment, 0x0166};

}  // namespace morvalen
