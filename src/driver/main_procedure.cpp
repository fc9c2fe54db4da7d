// The main procedure and its two passes. Every call of a run-time operation
// is preceded by setting the call site that names the place of that call in
// the main procedure's code, so an error report shows where the program was.
#include "driver/main_procedure.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "console/input_items.h"
#include "console/print.h"
#include "core/call_site.h"
#include "core/error_state.h"
#include "core/runtime.h"
#include "driver/call_sites.h"
#include "driver/counted_loop.h"
#include "driver/program_variables.h"
#include "driver/text_ops.h"
#include "driver/zero_pad.h"
#include "files/close_files.h"
#include "files/delete_files.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "frame/terminate.h"

namespace morvalen {
namespace {

// One 16-bit integer item with no flags.
constexpr std::array<std::uint8_t, 4> kCountItemList{0x02, 0x00, 0x00, 0x02};

constexpr std::int16_t kProgressNumber = 36;
constexpr std::int16_t kDigitsWidth = 3;
constexpr std::int16_t kRecordLength = 36;
constexpr std::uint16_t kRandomMode = 4;

// The call sites of one building of a test file's name.
struct NameSites {
  CallSite zeroPad;
  CallSite assignDigits;
  CallSite environment;
  CallSite concatPrefix;
  CallSite concatDigits;
  CallSite concatSuffix;
};

constexpr NameSites kOpenNameSites{kMainOpenZeroPad,          kMainOpenAssignDigits,
                                   kMainOpenEnvironmentValue, kMainOpenConcatPrefix,
                                   kMainOpenConcatDigits,     kMainOpenConcatSuffix};
constexpr NameSites kCloseNameSites{kMainCloseZeroPad,          kMainCloseAssignDigits,
                                    kMainCloseEnvironmentValue, kMainCloseConcatPrefix,
                                    kMainCloseConcatDigits,     kMainCloseConcatSuffix};

// digits := ZeroPad(FileIndex, 3); name := ((TEMP + "\_T") + digits) + ".TMP".
// (Made part of each pass, as the program has the sequence at two places of
// its code: there the sites are constants and no call is made.)
[[gnu::always_inline]] inline Text BuildName(Runtime& rt, CallSiteSlot& site,
                                             const ProgramVariables& v, TextVariable& digits,
                                             const NameSites& sites) {
  site.Set(sites.zeroPad);
  Text padded = ZeroPad(rt, v.fileIndex, kDigitsWidth);
  site.Set(sites.assignDigits);
  AssignText(rt, std::move(padded), digits);
  // Each concatenation's left text is the temporary made so far, which
  // stays where it is kept.
  site.Set(sites.environment);
  Text name = EnvironmentValue(rt, "TEMP");
  site.Set(sites.concatPrefix);
  ConcatOnto(rt, name, "\\_T");
  site.Set(sites.concatDigits);
  ConcatOnto(rt, name, digits);
  site.Set(sites.concatSuffix);
  ConcatOnto(rt, name, ".TMP");
  return name;
}

void ReadFileCount(Runtime& rt, CallSiteSlot& site, ProgramVariables& v) {
  site.Set(kMainInputItems);
  InputItems(rt, std::string_view{}, kCountItemList);
  site.Set(kMainTakeInputInteger);
  TakeInputInteger(rt, v.fileCount);
  site.Set(kMainEndInput);
  EndInput(rt);
}

void OpenPass(Runtime& rt, CallSiteSlot& site, ProgramVariables& v) {
  CountedLoop(v.fileIndex, 1, v.fileCount, [&] {
    site.Set(kMainPrintProgressNumber);
    PrintIntegerAdjacent(rt, kProgressNumber);
    site.Set(kMainPrintFileIndex);
    PrintIntegerEndOfLine(rt, v.fileIndex);
    Text name = BuildName(rt, site, v, v.openDigits, kOpenNameSites);
    site.Set(kMainOpenFile);
    OpenFile(rt, std::move(name), v.fileIndex, kRecordLength, kRandomMode);
    CountedLoop(v.recordIndex, 1, 3, [&] {
      site.Set(kMainOpenWriteRecord);
      WriteRecord(rt, v.fileIndex, std::int32_t{v.recordIndex}, v.testRecord);
    });
  });
}

void ClosePass(Runtime& rt, CallSiteSlot& site, ProgramVariables& v) {
  CountedLoop(v.fileIndex, 1, v.fileCount, [&] {
    CountedLoop(v.recordIndex, 4, 6, [&] {
      site.Set(kMainCloseWriteRecord);
      WriteRecord(rt, v.fileIndex, std::int32_t{v.recordIndex}, v.testRecord);
    });
    const std::array<std::int16_t, 1> closeList{v.fileIndex};
    site.Set(kMainCloseFiles);
    CloseFiles(rt, closeList);
    Text name = BuildName(rt, site, v, v.closeDigits, kCloseNameSites);
    site.Set(kMainDeleteFiles);
    DeleteFiles(rt, std::move(name));
  });
}

}  // namespace

void MainProcedure(Runtime& rt) {
  // The program's variables: they live until the run ends, which happens
  // before this procedure would come back.
  ProgramVariables variables;
  // The main procedure is current for the whole run (start-up made it so).
  CallSiteSlot site(rt);
  ReadFileCount(rt, site, variables);
  OpenPass(rt, site, variables);
  ClosePass(rt, site, variables);
  site.Set(kMainEndProgram);
  EndProgram(rt);
}

}  // namespace morvalen
