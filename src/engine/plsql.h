#pragma once
// Anonymous PL/SQL blocks: BEGIN ... [EXCEPTION WHEN OTHERS THEN ...] END;
#include <memory>
#include <string_view>
#include <vector>
#include "lexer.h"
#include "value.h"

namespace engine {

class Connection;
struct Catalog;

class Block {
public:
    virtual ~Block() = default;
    // Parameter names of the block (":x" anywhere in it), in order of first appearance.
    virtual const std::vector<std::string>& params() const = 0;
    // Runs the block with values for params(); Out/InOut binds and ":x := expr" targets are
    // written back into `values`.
    virtual void execute(Connection& conn, std::vector<Value>& values) = 0;
};

// True when the text is a block (first word BEGIN or DECLARE).
bool isBlock(const std::vector<Token>& tokens);
// Parses a block; throws engine::Error naming the construct it does not support.
std::unique_ptr<Block> parseBlock(std::string_view source, const std::vector<Token>& tokens,
                                  const Catalog& catalog);

} // namespace engine
