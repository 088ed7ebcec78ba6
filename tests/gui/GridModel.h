// Big models for the window's tests, written on the spot.
#pragma once

#include <QString>
#include <cstdio>
#include <string>

// A flat grid of n x n quads as 2 n^2 triangles in one object, as a Metasequoia file.
inline bool WriteGrid(const QString& path, int n) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) return false;
    std::string out = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"grid\" {\r\n\tfacet 59.5\r\n";
    out += "\tvertex " + std::to_string((n + 1) * (n + 1)) + " {\r\n";
    auto flush = [&] {
        std::fwrite(out.data(), 1, out.size(), f);
        out.clear();
    };
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) out += "\t\t" + std::to_string(x) + " 0 " + std::to_string(y) + "\r\n";
        flush();
    }
    out += "\t}\r\n\tface " + std::to_string(2 * n * n) + " {\r\n";
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::string a = std::to_string(y * (n + 1) + x), b = std::to_string(y * (n + 1) + x + 1),
                              c = std::to_string((y + 1) * (n + 1) + x + 1), d = std::to_string((y + 1) * (n + 1) + x);
            out += "\t\t3 V(" + a + " " + b + " " + c + ")\r\n\t\t3 V(" + a + " " + c + " " + d + ")\r\n";
        }
        flush();
    }
    out += "\t}\r\n}\r\nEof\r\n";
    flush();
    return std::fclose(f) == 0;
}
