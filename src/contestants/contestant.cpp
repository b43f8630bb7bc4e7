#include "contestants/contestant.hpp"

#include <utility>

namespace rl {

namespace {

template <std::size_t... Rows>
void register_rows(TypeRegistry& r, std::index_sequence<Rows...>) {
  (Contestant<Rows>::register_type(r), ...);
}

}  // namespace

void register_contestant_components(TypeRegistry& r) {
  register_rows(r, std::make_index_sequence<kContestantCount>{});
}

}  // namespace rl
