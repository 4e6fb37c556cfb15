// `kinemora plot`: values of the trace over frames, drawn with a plotting library as PNG or SVG.
#pragma once

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

// One line of a plot: a value of one object over the frames the trace lists it in.
struct PlotSeries {
    std::string Object;       // the trace's key
    std::string Value;        // "position.y", "scale.x", "visible", ...
    std::vector<int> Frames;  // ascending
    std::vector<double> Values;
};

// What a value path names in an object's trace entry: a field and, for a vector, its
// component. False with what is wrong ("position" alone, "position.w", "speed").
bool ParsePlotValue(const std::string& value, std::string& field, int& component, std::string& error);

// Fills one series per object and value, objects outer, from a trace (JSON Lines) read a record
// at a time, so a long run's trace is never held whole. An object that the trace never lists is
// an error naming the closest one it does; frames where an object is absent (not made yet,
// deleted) are gaps.
bool ReadPlotSeries(std::istream& trace, const std::vector<std::string>& objects,
                    const std::vector<std::string>& values, std::vector<PlotSeries>& series, std::string& error);

enum class PlotFormat { Png, Svg };

// Draws the series over the frames into `file`, with axes, ticks, a title and a legend.
bool DrawPlot(FILE* file, PlotFormat format, const std::vector<PlotSeries>& series, const std::string& title,
              std::string& error);
