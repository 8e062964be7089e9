#pragma once
// Set-up for the conversion tests: a private working directory, sheets put together cell by
// cell and saved as sheet files, and the conversions run on them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "operations/history.h"
#include "operations/sheet_image.h"
#include "support/sheet_cells.h"

namespace convert {

namespace conversion_test {

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavlekalk-convert-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        core::InitCellStore();
        operations::StartAfresh();
    }
    void TearDown() override {
        operations::StartAfresh();
        std::filesystem::current_path(previousDirectory);
        std::filesystem::remove_all(directory);
    }

    // A formula cell with the value it was saved with (a recalculation gives it anew).
    static void PutFormula(int column, int row, std::string_view text, core::Real80 saved = 0) {
        ASSERT_TRUE(core::NewFormulaCell(column, row, text, saved));
        Occupy(column, row);
    }
    // The sheet built so far saved as NAME.QRB, and the sheet emptied.
    static void SaveAs(const std::string& name) {
        WriteFile(name + ".QRB", operations::EncodeSheet());
        operations::StartAfresh();
    }

    static Report RunExport(const std::string& out, Request request = {}) {
        request.file = out;
        if (request.sheet.empty()) request.sheet = "ark";
        EXPECT_EQ(CheckRequest(request), "");
        return RunConversion(request);
    }
    static Report RunImport(const std::string& in, Request request = {}) {
        request.import = true;
        request.file = in;
        if (request.sheet.empty()) request.sheet = "ark";
        EXPECT_EQ(CheckRequest(request), "");
        return RunConversion(request);
    }
    // The names in the working directory.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string directory;
    std::filesystem::path previousDirectory;
};

}  // namespace conversion_test

}  // namespace convert
