// The expression compiler's emitter: the code of a typed tree, lazy parts after its end.
#include "language/expr_internal.h"

namespace exprc {

void Emitter::Emit(Node* n) {
    if (n->kind == NK::Array) {
        EmitArray(n);
        return;
    }
    Put(n->pre);
    for (std::size_t i = 0; i < n->kids.size(); ++i) {
        if (i < n->lazy.size() && n->lazy[i]) {
            words.push_back(op::kPushInteger);
            pending.push_back({n->kids[i], n->conv[i], words.size()});
            words.push_back(0);
            continue;
        }
        Emit(n->kids[i]);
        if (i < n->conv.size()) Put(n->conv[i]);
    }
    Put(n->post);
}

void Emitter::EmitArray(Node* n) {
    // A new array object of the literal's size, pushed by opcode 10; each element is
    // stored by opcode 11 with its zero-based row and column.
    arrays.push_back(n);
    words.push_back(op::kPushArray);
    words.push_back(0);  // the object, set by MakeArrayLiterals
    n->ival = static_cast<Word>(words.size() - 1);
    for (std::size_t i = 0; i < n->kids.size(); ++i) {
        Emit(n->kids[i]);
        Put(n->conv[i]);
        words.push_back(op::kStoreElement);
        words.push_back(static_cast<Word>(i) / n->cols);
        words.push_back(static_cast<Word>(i) % n->cols);
    }
}

void Emitter::EmitDeferred() {
    while (!pending.empty()) {
        Pending p = pending.front();
        pending.erase(pending.begin());
        words[p.patch] = static_cast<Word>(words.size());
        Emit(p.node);
        Put(p.conv);
        words.push_back(op::kEndLazy);
    }
}

}  // namespace exprc
