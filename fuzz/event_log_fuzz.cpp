// Event-log files on any bytes: only whole records are read, and every row
// names a channel 1-16 and carries a packed time that plays at the time the
// row shows.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "viewer/common/format_text.h"
#include "viewer/playback/event_log.h"
#include "viewer/playback/play_rules.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzzing::WriteScratchFile("AlarmEvent.am", {data, size});
  const auto bytes = viewer::ReadEventLogFile(path);
  Check(bytes && bytes->size() == size);
  const auto rows = viewer::ParseEventLog(*bytes);
  Check(rows.size() <= size / viewer::kEventLogRecordSize);
  for (const viewer::EventRow& row : rows) {
    Check(row.channel >= 1 && row.channel <= 16);
    Check(viewer::EventRowChannel(row.channelText) == row.channel);
    const auto t = viewer::EventStampTime(row.stamp);
    Check(t.has_value());
    Check(row.timeText == viewer::FormatText("[ %04d/%02d/%02d ] %02d:%02d:%02d", int(t->year), int(t->month),
                                             int(t->day), int(t->hour), int(t->minute), int(t->second)));
  }
  return 0;
}
