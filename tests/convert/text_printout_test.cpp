// The plain-text printout against the printout the printer gets: the same characters, without
// the printer's sequences, the empty lines before each strip and the form feeds, in UTF-8 with
// LF line ends.
#include <fstream>
#include <iterator>

#include "commands/command_test_support.h"
#include "commands/printing.h"
#include "commands/settings_menu.h"
#include "console/cp865.h"
#include "convert/conversion.h"
#include "formula/recalc.h"
#include "operations/sheet_image.h"

namespace convert {

namespace {

using console::operator""_cp;

using commands::command_test::PutFormula;
using commands::command_test::PutNumber;
using commands::command_test::PutText;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class TextPrintout : public commands::command_test::CommandTest {
  protected:
    // 16 columns and 70 rows: three strips of two pages each at 80 characters, with Danish
    // letters, a spilled text, a control byte, a formula and an error.
    static void Sheet() {
        for (int c = 1; c <= 16; ++c)
            for (int r = 1; r <= 70; r += 7) PutNumber(c, r, c * 1000 + r);
        PutText(1, 2, "Blåbærgrød med fløde og en lang tekst"_cp);
        PutText(3, 3, "styre\x01tegn");
        PutFormula(2, 4, "A1+B1", 0);
        PutFormula(4, 4, "A2*2", 0);
        core::sheet.columnWidths[5] = 14;
        formula::RecalculateSheet();
        std::ofstream("ark.QRB", std::ios::binary) << operations::EncodeSheet();
    }

    // The printer's file for the answers, turned into what the plain text must be.
    std::string PrinterFileAsText(const char* wide, const char* frame, bool formulaView) {
        core::sheet.formulaView = formulaView;
        std::filesystem::remove("ud.prn");
        replies = {"ud.prn\r", wide, frame};
        commands::PrintSheet();
        core::sheet.formulaView = false;
        std::string bytes = ReadFile("ud.prn");
        const std::string start(commands::printerSettings.widePrintSequence);
        const std::string end = std::string(commands::printerSettings.printEndSequence) + "\r\n";
        if (std::string_view(wide) == "j") {
            EXPECT_TRUE(bytes.starts_with(start));
            bytes.erase(0, start.size());
        }
        EXPECT_TRUE(bytes.ends_with(end));
        bytes.erase(bytes.size() - end.size());
        std::string text;
        std::size_t from = 0;
        for (std::size_t to; (to = bytes.find("\r\n", from)) != std::string::npos; from = to + 2) {
            std::string line = bytes.substr(from, to - from);
            std::erase(line, '\f');
            if (!line.empty()) text += console::cp865::ToUtf8(line) + "\n";  // rows are never empty
        }
        return text;
    }
};

TEST_F(TextPrintout, HasThePrinterFilesCharacters) {
    Sheet();
    struct Case {
        const char* wide;
        const char* frame;
        bool formulas;
    };
    const Case cases[] = {{"n", "j", false}, {"j", "n", false}, {"n", "j", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wide) + c.frame + (c.formulas ? " formulas" : ""));
        const std::string expected = PrinterFileAsText(c.wide, c.frame, c.formulas);
        Request request;
        request.file = "ud.txt";
        request.sheet = "ark";
        request.wide = std::string_view(c.wide) == "j";
        request.noFrame = std::string_view(c.frame) == "n";
        request.formulas = c.formulas;
        request.force = true;
        ASSERT_EQ(CheckRequest(request), "");
        ASSERT_TRUE(RunConversion(request).succeeded);
        EXPECT_EQ(ReadFile("ud.txt"), expected);
    }
}

}  // namespace

}  // namespace convert
