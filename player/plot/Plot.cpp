// `kinemora plot`: reading series from a trace and drawing them with PLplot.
#include "player/plot/Plot.h"

#include "player/json/Text.h"
#include "player/view/Palette.h"

#include <nlohmann/json.hpp>
#include <plplot/plplot.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <map>
#include <set>

namespace {

// Turns a JSON Lines trace into a line plot in two steps joined by a vector of PlotSeries.
// ReadPlotSeries resolves the value paths through ParsePlotValue and the field table, then reads
// the trace record by record and adds a point only where a record holds the value, so an absence
// shows as missing frame numbers. DrawPlot scans the points for the axis ranges, sets up PLplot,
// breaks each series into runs of consecutive frames and adds a legend. PLplot's settings are
// global to the process, so device, file, page and colours are set before plinit.
struct FieldInfo {
    const char* Name;
    int Components; // 0: a Boolean, drawn as 0 or 1
};
const FieldInfo FIELDS[] = {{"position", 3}, {"right", 3}, {"up", 3}, {"dir", 3},
                            {"scale", 3},    {"size", 2},  {"visible", 0}};

} // namespace

bool ParsePlotValue(const std::string& value, std::string& field, int& component, std::string& error)
{
    // Only the first dot splits the path: "position.y.z" leaves the part "y.z", which matches no
    // axis and is refused.
    size_t dot = value.find('.');
    field = value.substr(0, dot);
    std::string part = dot == std::string::npos ? std::string() : value.substr(dot + 1);
    for (const FieldInfo& info : FIELDS) {
        if (field != info.Name)
            continue;
        if (info.Components == 0) {
            // -1 marks a Boolean; ReadPlotSeries tests the sign to choose between reading true or
            // false and indexing an array.
            component = -1;
            if (!part.empty()) {
                error = "\"" + value + "\": " + field + " is true or false, with no components";
                return false;
            }
            return true;
        }
        static const char* const AXES[] = {"x", "y", "z"};
        // The loop stops at the field's own count, so "size.z" is refused although AXES has a "z".
        for (int i = 0; i < info.Components; ++i)
            if (part == AXES[i]) {
                component = i;
                return true;
            }
        error = "\"" + value + "\": give one component of " + field + ", as in " + field + ".x" +
                (info.Components == 3 ? ", .y or .z" : " or .y");
        return false;
    }
    std::vector<std::string> names;
    for (const FieldInfo& info : FIELDS)
        names.push_back(info.Name);
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    error = "\"" + value + "\": an object's trace has no \"" + field + "\"" + DidYouMean(field, names) +
            " (values: " + list + ", with .x, .y or .z for vectors)";
    return false;
}

bool ReadPlotSeries(std::istream& lines, const std::vector<std::string>& objects,
                    const std::vector<std::string>& values, std::vector<PlotSeries>& series, std::string& error)
{
    struct Wanted {
        std::string Field;
        int Component;
    };
    // The paths are parsed before a line is read, so a bad path fails without touching the trace.
    // The entries keep the order of `values`, which the running index into `series` relies on.
    std::vector<Wanted> wanted;
    for (const std::string& value : values) {
        Wanted w;
        if (!ParsePlotValue(value, w.Field, w.Component, error))
            return false;
        wanted.push_back(w);
    }
    series.clear();
    for (const std::string& object : objects)
        for (const std::string& value : values)
            series.push_back({object, value, {}, {}});

    std::set<std::string> seen; // every key the trace lists, for "did you mean"
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.empty())
            continue;
        // With exceptions turned off, malformed JSON comes back as a discarded value, which the
        // next test turns into an error with its line number.
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object() || !record.contains("frame") ||
            !record["frame"].is_number_integer() || !record.contains("objects") || !record["objects"].is_object()) {
            error = "line " + std::to_string(lineNumber) + " is not a trace record";
            return false;
        }
        int frame = record["frame"].get<int>();
        const nlohmann::json& entries = record["objects"];
        if (seen.size() < 100000)
            for (auto it = entries.begin(); it != entries.end(); ++it)
                seen.insert(it.key());
        // Counts through the series in the order they were created, objects outer. It moves on
        // before the `continue`s below, so a missing value does not shift the later ones: with two
        // objects and three values, the second object's first value is at series[3].
        size_t s = 0;
        for (const std::string& object : objects) {
            auto entry = entries.find(object);
            for (const Wanted& w : wanted) {
                PlotSeries& out = series[s++];
                if (entry == entries.end() || !entry->contains(w.Field))
                    continue;
                const nlohmann::json& field = (*entry)[w.Field];
                double v;
                // The kind of JSON value must fit the path, or the frame gets no point. The
                // array's size is tested before it is indexed, so a short array is passed over.
                if (w.Component < 0 && field.is_boolean())
                    v = field.get<bool>() ? 1.0 : 0.0;
                else if (w.Component >= 0 && field.is_array() && field.size() > static_cast<size_t>(w.Component) &&
                         field[static_cast<size_t>(w.Component)].is_number())
                    v = field[static_cast<size_t>(w.Component)].get<double>();
                else
                    continue;
                out.Frames.push_back(frame);
                out.Values.push_back(v);
            }
        }
    }
    if (lineNumber == 0) {
        error = "the trace is empty";
        return false;
    }
    // Only an object that is never listed is an error here. One that is listed but never has the
    // field passes with an empty series.
    for (const std::string& object : objects)
        if (!seen.count(object)) {
            std::vector<std::string> keys(seen.begin(), seen.end());
            error = "the trace lists no object named \"" + object + "\"" + DidYouMean(object, keys);
            return false;
        }
    return true;
}

namespace {

void SetColor(int index, Rgb color) { plscol0(index, color.R, color.G, color.B); }

// PLplot reports a fatal error through this handler instead of ending the process.
std::string PlplotFailure;
int OnPlplotExit(const char* message)
{
    PlplotFailure = message ? message : "plotting failed";
    return 0;
}

} // namespace

bool DrawPlot(FILE* file, PlotFormat format, const std::vector<PlotSeries>& series, const std::string& title,
              std::string& error)
{
    // The first point replaces these starting values; otherwise a series between 50 and 60 would
    // get an axis stretched down to 0.
    double minFrame = 0, maxFrame = 1, minValue = 0, maxValue = 1;
    bool any = false;
    for (const PlotSeries& s : series)
        for (size_t i = 0; i < s.Frames.size(); ++i) {
            if (!any) {
                minFrame = maxFrame = s.Frames[i];
                minValue = maxValue = s.Values[i];
                any = true;
            }
            minFrame = std::min(minFrame, double(s.Frames[i]));
            maxFrame = std::max(maxFrame, double(s.Frames[i]));
            minValue = std::min(minValue, s.Values[i]);
            maxValue = std::max(maxValue, s.Values[i]);
        }
    if (!any) {
        error = "no frame of the trace holds any of the values asked for";
        return false;
    }
    // A single frame would give the window no width: frame 7 alone becomes 7 to 8.
    if (maxFrame <= minFrame)
        maxFrame = minFrame + 1;
    // Room above and below the curves. Values from 0 to 10 get a pad of 0.5, so the axis runs from
    // -0.5 to 10.5. Constant values have no spread: 100 gets 5 on each side, and 4 gets the
    // minimum of 0.5 instead of 0.2.
    double pad = (maxValue - minValue) * 0.05;
    if (pad <= 0)
        pad = std::max(std::fabs(maxValue) * 0.05, 0.5);
    minValue -= pad, maxValue += pad;

    // PLplot closes the file it is given when it ends: it gets a stream of its own on the same
    // file, and the caller's stays open for the caller to put in place.
    int fd = dup(fileno(file));
    FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            close(fd);
        error = std::strerror(errno);
        return false;
    }
    // The string is static and outlives a call, so a message from an earlier plot must not be read
    // as this one's.
    PlplotFailure.clear();
    plsexit(OnPlplotExit);
    plsdev(format == PlotFormat::Png ? "pngcairo" : "svg");
    plsfile(stream);
    plspage(0, 0, 960, 540, 0, 0);
    SetColor(0, BACKGROUND);
    SetColor(1, LABEL);
    SetColor(2, GRID_AXIS);
    // Slots 0 to 2 are background, text and grid; the series take 3 to 14, which stays within
    // PLplot's default 16 colours.
    for (int i = 0; i < static_cast<int>(series.size()) && i < 12; ++i)
        SetColor(3 + i, PaletteColor(i));
    plinit();
    if (!PlplotFailure.empty()) {
        error = PlplotFailure;
        plend1();
        return false;
    }
    pladv(0);
    // The plot ends at 0.68 of the page's width, which leaves the right-hand part for the legend.
    plvpor(0.07, 0.68, 0.12, 0.9);
    plwind(minFrame, maxFrame, minValue, maxValue);
    plcol0(2);
    plbox("bcgnst", 0.0, 0, "bcgnstv", 0.0, 0);
    plcol0(1);
    pllab("frame", "", title.c_str());

    std::vector<PLFLT> xs, ys;
    for (size_t k = 0; k < series.size(); ++k) {
        const PlotSeries& s = series[k];
        // Colours repeat after twelve series: series 12 takes slot 3 again. The legend computes
        // its colours with the same expression and must stay in step.
        plcol0(3 + static_cast<int>(k % 12));
        plwidth(2.0);
        // A gap where the object was not in the trace.
        size_t start = 0;
        // The loop goes one past the last point to close the final run, and tests for the end
        // first so that it does not read beyond it. Frames 3, 4, 5, 9 give a line over 3 to 5 and
        // then a run with 9 alone. An empty series does not enter the loop.
        for (size_t i = 1; i <= s.Frames.size(); ++i)
            if (i == s.Frames.size() || s.Frames[i] != s.Frames[i - 1] + 1) {
                xs.assign(s.Frames.begin() + static_cast<long>(start), s.Frames.begin() + static_cast<long>(i));
                ys.assign(s.Values.begin() + static_cast<long>(start), s.Values.begin() + static_cast<long>(i));
                // A line needs two points, so a run of one frame is drawn as a symbol to stay
                // visible.
                if (xs.size() == 1)
                    plpoin(1, xs.data(), ys.data(), 17);
                else
                    plline(static_cast<PLINT>(xs.size()), xs.data(), ys.data());
                start = i;
            }
    }
    plwidth(1.0);

    // The legend, right of the plot.
    PLINT count = static_cast<PLINT>(series.size());
    std::vector<PLINT> options(series.size(), PL_LEGEND_LINE), colors(series.size()), styles(series.size(), 1);
    std::vector<PLFLT> widths(series.size(), 2.0);
    std::vector<std::string> labels;
    std::vector<const char*> texts;
    std::vector<PLINT> textColors(series.size(), 1);
    for (size_t k = 0; k < series.size(); ++k) {
        colors[k] = 3 + static_cast<int>(k % 12);
        labels.push_back(series[k].Object + " " + series[k].Value);
    }
    // The pointers are taken only when `labels` is complete: growing the vector could move the
    // strings and leave earlier pointers dangling.
    for (const std::string& label : labels)
        texts.push_back(label.c_str());
    PLFLT legendWidth, legendHeight;
    pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_RIGHT | PL_POSITION_OUTSIDE, 0.02, 0.0, 0.06, 0, 1, 1, 0, 0, count,
             options.data(), 1.0, 0.75, 2.0, 0.0, textColors.data(), texts.data(), nullptr, nullptr, nullptr,
             nullptr, colors.data(), styles.data(), widths.data(), nullptr, nullptr, nullptr, nullptr);
    // Ending the plot finishes the output and closes PLplot's stream, so the failure text is
    // looked at once more afterwards.
    plend1();
    if (!PlplotFailure.empty()) {
        error = PlplotFailure;
        return false;
    }
    return true;
}
