// The store of compiled formulas' lists: blocks handed out from in order, kept for reuse after a
// Clear and freed with the store.
#include <cstdlib>
#include <new>
#include <utility>

#include "formula/evaluator.h"

namespace formula {

struct FormulaStore::Block {
    Block* next;
    std::size_t size;  // the bytes after the header
    // The room follows the header, which is a whole number of alignments long.
    unsigned char* Room() { return reinterpret_cast<unsigned char*>(this) + Header(); }
    static constexpr std::size_t Header() { return Footprint(sizeof(Block)); }
};

FormulaStore::~FormulaStore() {
    while (first_ != nullptr) {
        Block* next = first_->next;
        std::free(first_);
        first_ = next;
    }
}

void* FormulaStore::AllocateInNextBlock(std::size_t bytes) {
    // The next kept block that holds it, else a new one after the current.
    Block* block = current_ == nullptr ? first_ : current_->next;
    while (block != nullptr && block->size < bytes) block = block->next;
    if (block == nullptr) {
        const std::size_t size = bytes > blockSize_ ? bytes : blockSize_;
        void* memory = std::malloc(Block::Header() + size);
        if (memory == nullptr) return nullptr;
        block = new (memory) Block{nullptr, size};
        if (current_ == nullptr) {
            block->next = first_;
            first_ = block;
        } else {
            block->next = current_->next;
            current_->next = block;
        }
    }
    current_ = block;
    room_ = block->Room() + bytes;
    left_ = block->size - bytes;
    used_ += bytes;
    return block->Room();
}

void FormulaStore::Clear() {
    current_ = nullptr;
    room_ = nullptr;
    left_ = 0;
    used_ = 0;
}

void FormulaStore::Swap(FormulaStore& other) {
    std::swap(first_, other.first_);
    std::swap(current_, other.current_);
    std::swap(room_, other.room_);
    std::swap(left_, other.left_);
    std::swap(used_, other.used_);
    std::swap(blockSize_, other.blockSize_);
}

}  // namespace formula
