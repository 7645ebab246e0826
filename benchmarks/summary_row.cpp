/*
 * Turns benchmark figures into the text cells of summary rows and writes those rows out. The row
 * builders pass raw nanoseconds or counts through the formatters, so a row holds finished strings
 * and writing it needs no further arithmetic. Verdicts are decided from the raw numbers, before
 * formatting rounds them.
 */
#include "summary_row.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <utility>

namespace tintwell::bench {
namespace {

std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Three significant digits are all a noisy machine's figures carry.
std::string threeDigits(double value, const char* unit)
{
    // Fewer decimals as the value grows: 1.234 gives "1.23", 12.34 gives "12.3" and 123.4 gives
    // "123".
    const char* format = value >= 100 ? "%.0f %s" : value >= 10 ? "%.1f %s" : "%.2f %s";
    char text[64];
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

} // namespace

std::string formatNs(double ns)
{
    if (ns >= 1e6)
        return threeDigits(ns / 1e6, "ms");
    if (ns >= 1e3)
        return threeDigits(ns / 1e3, "us");
    return threeDigits(ns, "ns");
}

std::string formatMiB(double kib) { return threeDigits(kib / 1024, "MiB"); }

std::string formatRatio(double ratio) { return printed("%.2fx", ratio); }

// Whole counts print bare, while an average such as 2.5 keeps its fraction as "2.50".
std::string formatCount(double count) { return printed(count == static_cast<long>(count) ? "%.0f" : "%.2f", count); }

Row dragPositionsRow(std::string figure, double positions)
{
    return {std::move(figure), formatCount(positions) + "/256 in order", "-", "-", "256/256 in order",
            positions == 256 ? "ok" : "MISSED"};
}

Row ratioRow(std::string figure, double valueNs, std::string floorName, double floorNs,
             std::optional<double> goal)
{
    const double ratio = valueNs / floorNs;
    Row row{std::move(figure), formatNs(valueNs), floorName + " " + formatNs(floorNs),
            formatRatio(ratio), "-", "-"};
    if (goal) {
        row.goal = "<= " + printed("%g", *goal) + "x";
        // Compares the unrounded ratio: 1.104 against a goal of 1.1 is shown as "1.10x" yet is
        // MISSED.
        row.verdict = ratio <= *goal ? "ok" : "MISSED";
    }
    return row;
}

Row failedRow(std::string figure, std::string why)
{
    return {std::move(figure), "-", "-", "-", "-", "not measured: " + std::move(why)};
}

void writeRows(const std::vector<Row>& rows, const std::string& path)
{
    std::ofstream file;
    // Append mode keeps the rows already in the file.
    if (!path.empty())
        file.open(path, std::ios::app);
    std::ostream& out = path.empty() ? std::cout : file;
    for (const Row& row : rows)
        out << row.figure << '\t' << row.value << '\t' << row.floor << '\t' << row.ratio << '\t'
            << row.goal << '\t' << row.verdict << '\n';
}

} // namespace tintwell::bench
