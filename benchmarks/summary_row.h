#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tintwell::bench {

// One line of the summary table that scripts/bench prints.
struct Row {
    std::string figure;
    std::string value;
    std::string floor;
    std::string ratio;
    std::string goal;
    std::string verdict; // "ok", "MISSED", "-" for a reference figure, or why it could not be measured
};

std::string formatNs(double ns);
std::string formatMiB(double kib);
std::string formatRatio(double ratio);
std::string formatCount(double count);

// A timed figure against its floor; with a goal, the ratio must not exceed it.
Row ratioRow(std::string figure, double valueNs, std::string floorName, double floorNs,
             std::optional<double> goal);
Row failedRow(std::string figure, std::string why);
// How many of a drag's 256 positions were refreshed or shown, in order; all must be.
Row dragPositionsRow(std::string figure, double positions);

// Tab-separated, one row a line, appended to `path`, or to standard output when it is empty.
void writeRows(const std::vector<Row>& rows, const std::string& path);

} // namespace tintwell::bench
