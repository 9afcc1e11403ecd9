// One link of the chain that maps file-name extensions to a decoding transform.
#ifndef ZORRT_OPERATIONS_TRANSFORM_RULE_H
#define ZORRT_OPERATIONS_TRANSFORM_RULE_H

#include <zorrtcrypto.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorrt {

struct TransformRule {
    // Borrows the list (lower-case extensions with their full stop); owns the transform.
    TransformRule(const std::vector<std::string>* extensions,
                  std::unique_ptr<ZorTransform> transform)
        : extensions(extensions), transform(std::move(transform))
    {
    }
    TransformRule(const TransformRule&) = delete;
    TransformRule& operator=(const TransformRule&) = delete;
    // The transforms of a chain go from the first rule to the last.
    ~TransformRule()
    {
        transform.reset();
        next.reset();
    }

    // The transform mapped to the path's extension (from its last full stop, lower-cased) by the
    // first rule whose list holds it, from this rule on; null when none does.
    ZorTransform* findTransform(const char* path) const;

    const std::vector<std::string>* extensions;
    std::unique_ptr<ZorTransform> transform;
    std::unique_ptr<TransformRule> next;
};

}  // namespace zorrt

#endif  // ZORRT_OPERATIONS_TRANSFORM_RULE_H
