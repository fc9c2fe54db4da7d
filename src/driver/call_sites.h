// The call sites of the program's procedures: one fixed place in the
// program's code for every call of a run-time operation, set right before
// the call (SetCallSite, core/call_site.h). The offsets ascend in code
// order and are the same in every run and build.
//
// Layout of the program's code segment:
//   0000h..002Fh  the ModuleHeader
//   0030h..00FFh  the main procedure
//   0100h..017Fh  ZeroPad
#pragma once

#include <cstdint>

#include "core/error_state.h"

namespace morvalen {

// The main procedure's calls, from kMainProcedureCode (0030h,
// frame/module_header.h) up to kMainProcedureCodeEnd, in the order of its
// calls. The name is built by the same sequence of calls in both passes, at
// two places in the code.
inline constexpr std::uint16_t kMainProcedureCodeEnd = 0x0100;

// Reading the count.
inline constexpr CallSite kMainInputItems{kProgramCodeSegment, 0x003B};
inline constexpr CallSite kMainTakeInputInteger{kProgramCodeSegment, 0x0043};
inline constexpr CallSite kMainEndInput{kProgramCodeSegment, 0x0048};

// The opening pass: the progress line, the name, the open, records 1 to 3.
inline constexpr CallSite kMainPrintProgressNumber{kProgramCodeSegment, 0x0054};
inline constexpr CallSite kMainPrintFileIndex{kProgramCodeSegment, 0x005C};
inline constexpr CallSite kMainOpenZeroPad{kProgramCodeSegment, 0x0065};
inline constexpr CallSite kMainOpenAssignDigits{kProgramCodeSegment, 0x006C};
inline constexpr CallSite kMainOpenEnvironmentValue{kProgramCodeSegment, 0x0074};
inline constexpr CallSite kMainOpenConcatPrefix{kProgramCodeSegment, 0x007B};
inline constexpr CallSite kMainOpenConcatDigits{kProgramCodeSegment, 0x0082};
inline constexpr CallSite kMainOpenConcatSuffix{kProgramCodeSegment, 0x0089};
inline constexpr CallSite kMainOpenFile{kProgramCodeSegment, 0x0095};
inline constexpr CallSite kMainOpenWriteRecord{kProgramCodeSegment, 0x00A6};

// The closing pass: records 4 to 6, the close, the name again, the delete.
inline constexpr CallSite kMainCloseWriteRecord{kProgramCodeSegment, 0x00BB};
inline constexpr CallSite kMainCloseFiles{kProgramCodeSegment, 0x00C5};
inline constexpr CallSite kMainCloseZeroPad{kProgramCodeSegment, 0x00CD};
inline constexpr CallSite kMainCloseAssignDigits{kProgramCodeSegment, 0x00D4};
inline constexpr CallSite kMainCloseEnvironmentValue{kProgramCodeSegment, 0x00DC};
inline constexpr CallSite kMainCloseConcatPrefix{kProgramCodeSegment, 0x00E3};
inline constexpr CallSite kMainCloseConcatDigits{kProgramCodeSegment, 0x00EA};
inline constexpr CallSite kMainCloseConcatSuffix{kProgramCodeSegment, 0x00F1};
inline constexpr CallSite kMainDeleteFiles{kProgramCodeSegment, 0x00F8};

// The end.
inline constexpr CallSite kMainEndProgram{kProgramCodeSegment, 0x00FE};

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
