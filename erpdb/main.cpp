// kalvo-erpdb: creates a company database file, empty or with the demo rows.
#include <iostream>
#include <string>
#include <vector>
#include "erpdb/erpdb.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return erpdb::runTool(args, std::cout, std::cerr);
}
