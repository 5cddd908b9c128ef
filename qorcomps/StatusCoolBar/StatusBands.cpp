/*
 * Works out band rows and band texts from plain values, with no widget involved.
 */
#include "StatusCoolBar/StatusBands.h"

std::vector<int> PlaceBandRows(int clientWidth, const std::vector<int>& bandWidths) {
    std::vector<int> rows;
    int row = 0;
    int sum = 0;
    for (int width : bandWidths) {
        // The sum > 0 test keeps a too-wide first band on its row instead of leaving an empty one.
        // At width 400, bands 75, 75, 75, 75, 200, 200 get rows 0, 0, 0, 0, 1, 1: 500 is too wide,
        // 400 just fits.
        if (sum > 0 && clientWidth < sum + width) {
            ++row;
            sum = 0;
        }
        sum += width;
        rows.push_back(row);
    }
    return rows;
}

int CountBandRows(int clientWidth, const std::vector<int>& bandWidths) {
    const std::vector<int> rows = PlaceBandRows(clientWidth, bandWidths);
    return rows.empty() ? 1 : rows.back() + 1;
}

std::string LogBandText(const std::string& logFile) {
    if (logFile.empty()) return "Not Logging";
    const size_t separator = logFile.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? logFile : logFile.substr(separator + 1);
    return name.substr(0, 255);
}

std::string InsertBandText(int insert) {
    if (insert == 0) return "Insert";
    if (insert == 1) return "OVERWRITE";
    return "     ";
}
