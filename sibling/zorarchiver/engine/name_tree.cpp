#include "name_tree.h"

#include <functional>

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

std::size_t NameTree::KeyHash::operator()(const Key& key) const
{
    const std::size_t h = std::hash<std::string>()(key.component);
    return h ^ (key.parent + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

NameTree::Node NameTree::add(Node parent, std::string_view component)
{
    const Node next = nodes();
    return children_.emplace(Key{parent, std::string(component)}, next).first->second;
}

NameTree::Node NameTree::find(Node parent, std::string_view component) const
{
    const auto found = children_.find(Key{parent, std::string(component)});
    return found == children_.end() ? kNone : found->second;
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
