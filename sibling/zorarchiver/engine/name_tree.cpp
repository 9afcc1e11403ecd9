#include "name_tree.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace zorarchiver {

bool Components::next(std::string_view& component, bool& last)
{
    if (done_)
        return false;
    before_ = consumed_;
    const std::size_t slash = rest_.find('/');
    last = slash == std::string_view::npos;
    component = rest_.substr(0, slash);
    if (last) {
        done_ = true;
    } else {
        rest_.remove_prefix(slash + 1);
        consumed_ += slash + 1;
    }
    return true;
}

std::size_t NameTree::hashOf(Node parent, std::string_view component)
{
    const std::size_t h = std::hash<std::string_view>()(component);
    return h ^ (parent + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

std::size_t NameTree::slotOf(Node parent, std::string_view component) const
{
    const std::size_t mask = children_.size() - 1;
    for (std::size_t slot = hashOf(parent, component) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t node = children_[slot];
        if (node == 0)
            return slot;
        const Stored& stored = nodes_[node - 1];
        if (stored.parent == parent && componentOf(stored) == component)
            return slot;
    }
}

// Kept at most three quarters full, so that a search meets a free slot soon.
void NameTree::grow()
{
    std::vector<std::uint32_t> old;
    old.swap(children_);
    children_.assign(std::max<std::size_t>(old.size() * 2, 64), 0);
    for (const std::uint32_t node : old)
        if (node != 0) {
            const Stored& stored = nodes_[node - 1];
            children_[slotOf(stored.parent, componentOf(stored))] = node;
        }
}

NameTree::Node NameTree::add(Node parent, std::string_view component)
{
    if ((nodes_.size() + 1) * 4 > children_.size() * 3)
        grow();
    const std::size_t slot = slotOf(parent, component);
    if (children_[slot] != 0)
        return children_[slot];
    if (nodes_.size() >= UINT32_MAX - 1)
        throw std::length_error("too many names");
    nodes_.push_back(Stored{components_.size(), static_cast<std::uint32_t>(component.size()),
                            static_cast<std::uint32_t>(parent)});
    components_.append(component);
    children_[slot] = static_cast<std::uint32_t>(nodes_.size());
    return nodes_.size();
}

NameTree::Node NameTree::find(Node parent, std::string_view component) const
{
    if (children_.empty())
        return kNone;
    const std::uint32_t node = children_[slotOf(parent, component)];
    return node == 0 ? kNone : node;
}

void LinkNames::add(std::string_view name)
{
    NameTree::Node node = NameTree::kRoot;
    Components components(name);
    std::string_view component;
    bool last = false;
    while (components.next(component, last))
        node = tree_.add(node, component);
    if (links_.size() <= node)
        links_.resize(node + 1, false);
    if (!links_[node]) {
        links_[node] = true;
        ++count_;
    }
}

void LinkNames::remove(std::string_view name)
{
    if (count_ == 0)
        return;
    NameTree::Node node = NameTree::kRoot;
    Components components(name);
    std::string_view component;
    bool last = false;
    while (node != NameTree::kNone && components.next(component, last))
        node = tree_.find(node, component);
    if (node != NameTree::kNone && node < links_.size() && links_[node]) {
        links_[node] = false;
        --count_;
    }
}

std::string LinkNames::onTheWay(std::string_view name) const
{
    if (count_ == 0)
        return std::string();
    NameTree::Node node = NameTree::kRoot;
    Components components(name);
    std::string_view component;
    bool last = false;
    while (components.next(component, last) && !last) {
        node = tree_.find(node, component);
        if (node == NameTree::kNone)
            break;
        if (node < links_.size() && links_[node])
            return std::string(name.substr(0, components.consumedBefore() + component.size()));
    }
    return std::string();
}

}  // namespace zorarchiver
