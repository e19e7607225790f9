/*
 * Runs a Python script on one file, collects what it prints and parses that text into points,
 * cells and named arrays. If the script cannot be started or ends with an error, ok stays false,
 * and in the second case its output becomes the error text. Callers therefore test ok before they
 * look at the mesh.
 */
#pragma once

// Reads a written file back through the VTK library (tests/basics/writer/vtk_dump.py).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef NAVREL_VTK_DUMP
#error "NAVREL_VTK_DUMP must name vtk_dump.py"
#endif

struct VtkArray {
    int components = 0;
    long tuples    = 0;
    std::string type;
    // Holds components * tuples numbers in the order the script prints them.
    std::vector<double> values;
};

struct VtkRead {
    bool ok = false;
    std::string errors;
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<long>> cells; // type, then point ids
    std::map<std::string, VtkArray> pointData, cellData;
};

inline VtkRead vtkRead(const std::string &reader, const std::string &file)
{
    VtkRead r;
    // Standard error is merged into the pipe, so a Python traceback ends up in errors.
    const std::string cmd = "/usr/bin/python3 " NAVREL_VTK_DUMP " " + reader + " '" + file + "' 2>&1";
    FILE *p               = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string text;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof(buf), p)) text.append(buf, n);
    // Waits for the script and yields its exit status. The pipe has been read to its end before
    // this, so the script is not cut off while printing.
    const int status = pclose(p);
    if (status != 0) {
        r.errors = text;
        return r;
    }
    std::istringstream in(text);
    std::string word;
    // A keyword is followed by its counts, and its branch consumes just as many words, so the loop
    // lands on the next keyword. Other words are skipped.
    while (in >> word) {
        if (word == "points") {
            long n;
            in >> n;
            r.points.resize(static_cast<std::size_t>(n));
            for (auto &pt : r.points) in >> pt[0] >> pt[1] >> pt[2];
        } else if (word == "cells") {
            long n;
            in >> n;
            for (long i = 0; i < n; ++i) {
                long type, k;
                in >> type >> k;
                // The count k is read but not stored: "5 3 0 1 2" becomes { 5, 0, 1, 2 }.
                std::vector<long> c{ type };
                for (long j = 0; j < k; ++j) {
                    long id;
                    in >> id;
                    c.push_back(id);
                }
                r.cells.push_back(c);
            }
        } else if (word == "pointdata" || word == "celldata") {
            // Read as one word, so an array name must not contain blanks.
            std::string name;
            VtkArray a;
            in >> name >> a.components >> a.tuples >> a.type;
            a.values.resize(static_cast<std::size_t>(a.components * a.tuples));
            // strtod reads the "nan" and "inf" that python prints, which operator>> refuses
            for (auto &v : a.values) {
                std::string number;
                in >> number;
                v = std::strtod(number.c_str(), nullptr);
            }
            (word == "pointdata" ? r.pointData : r.cellData)[name] = a;
        }
    }
    r.ok = true;
    return r;
}
