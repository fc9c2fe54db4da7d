// ZeroPad, a procedure of the program: each call of a run-time operation
// sets its call site first.
#include "driver/zero_pad.h"

#include <array>

#include "core/call_site.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "driver/call_sites.h"
#include "driver/text_ops.h"

namespace morvalen {
namespace {

constexpr bool SitesAscendInZeroPadsCode() {
  const std::array sites = {kZeroPadIntegerText,  kZeroPadTrimLeadingBlanks, kZeroPadAssignTrimmed,
                            kZeroPadTextLength,   kZeroPadRepeatFirstChar,   kZeroPadConcatText,
                            kZeroPadAssignResult, kZeroPadReleaseTrimmed,    kZeroPadCopyResult,
                            kZeroPadReleaseResult};
  std::uint16_t previous = kZeroPadCode;
  for (const CallSite& site : sites) {
    if (site.segment != kProgramCodeSegment || site.offset <= previous) return false;
    previous = site.offset;
  }
  return previous < kZeroPadCodeEnd;
}
static_assert(SitesAscendInZeroPadsCode());

}  // namespace

Text ZeroPad(Runtime& rt, std::int16_t value, std::int16_t width) {
  ProcedureScope current(rt.errors, Procedure::kZeroPad);
  CallSiteSlot site(rt);
  // The two locals start empty; if an error unwinds through here they are
  // released with the rest of the run's temporaries.
  TextVariable trimmed;
  TextVariable result;

  site.Set(kZeroPadIntegerText);
  Text number = IntegerText(rt, value);
  // The number's text is trimmed where it is kept, and taken over from there.
  site.Set(kZeroPadTrimLeadingBlanks);
  TrimLeadingBlanksInPlace(rt, number);
  site.Set(kZeroPadAssignTrimmed);
  AssignText(rt, std::move(number), trimmed);

  site.Set(kZeroPadTextLength);
  const auto padLength = static_cast<std::int16_t>(width - TextLength(rt, trimmed));

  site.Set(kZeroPadRepeatFirstChar);
  Text pad = RepeatFirstChar(rt, padLength, "0");
  site.Set(kZeroPadConcatText);
  ConcatOnto(rt, pad, trimmed);
  site.Set(kZeroPadAssignResult);
  AssignText(rt, std::move(pad), result);

  site.Set(kZeroPadReleaseTrimmed);
  ReleaseText(rt, trimmed);
  site.Set(kZeroPadCopyResult);
  Text returned = NewText(rt, result.bytes());
  site.Set(kZeroPadReleaseResult);
  ReleaseText(rt, result);
  return returned;
}

}  // namespace morvalen
