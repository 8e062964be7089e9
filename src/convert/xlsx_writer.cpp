#include "convert/xlsx_writer.h"

namespace convert {

bool WriteXlsx(std::string& bytes, std::vector<std::string>& messages) {
    bytes.clear();
    (void)messages;
    return false;
}

}  // namespace convert
