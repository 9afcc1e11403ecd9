// Checked names held as a tree of their components, each folder once: what the judge notes
// about names and the folders they pass through takes memory linear in the names' bytes,
// however many components a name has.
#ifndef ZORARCHIVER_NAME_TREE_H
#define ZORARCHIVER_NAME_TREE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorarchiver {

// Splits a checked name ('/' between components, none empty) one component at a time.
class Components {
public:
    explicit Components(std::string_view name) : rest_(name) {}
    // The next component; false when there is none. last says it ends the name.
    bool next(std::string_view& component, bool& last);
    // The bytes of the name before the component next() gave last.
    std::size_t consumedBefore() const { return before_; }

private:
    std::string_view rest_;
    std::size_t before_ = 0;
    std::size_t consumed_ = 0;
    bool done_ = false;
};

class NameTree {
public:
    typedef std::size_t Node;
    static constexpr Node kRoot = 0;  // the destination
    static constexpr Node kNone = static_cast<Node>(-1);

    // The node of component under parent, made when new.
    Node add(Node parent, std::string_view component);
    // The node of component under parent; kNone when there is none.
    Node find(Node parent, std::string_view component) const;
    // Nodes are numbered from 1 up, kRoot before them.
    std::size_t nodes() const { return nodes_.size() + 1; }

private:
    // Each node's component lies once in components_; children_ is an open-addressed table of
    // node numbers (0: free), hashed by parent and component, so a node costs some 30 bytes
    // beside its component, not a map's node and a string's.
    struct Stored {
        std::uint64_t at;  // of the component in components_
        std::uint32_t length;
        std::uint32_t parent;
    };
    static std::size_t hashOf(Node parent, std::string_view component);
    std::string_view componentOf(const Stored& node) const
    {
        return std::string_view(components_).substr(node.at, node.length);
    }
    // The slot that holds the child, or the free one where it would go.
    std::size_t slotOf(Node parent, std::string_view component) const;
    void grow();

    std::vector<Stored> nodes_;  // node n at n - 1
    std::string components_;
    std::vector<std::uint32_t> children_;
};

// The symbolic links an archive makes so far, by checked name.
class LinkNames {
public:
    void add(std::string_view name);
    void remove(std::string_view name);
    // The first folder on name's way (not name itself) that is one of the links; empty when
    // there is none.
    std::string onTheWay(std::string_view name) const;

private:
    NameTree tree_;
    std::vector<bool> links_;  // by node
    std::size_t count_ = 0;
};

}  // namespace zorarchiver

#endif  // ZORARCHIVER_NAME_TREE_H
