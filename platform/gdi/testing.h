// Test hooks of the GDI room: whether this process started fontconfig, or took every font file
// from the answers kept on disk.
//   FontconfigConsulted
#pragma once

namespace plat::gdi::testing {

bool FontconfigConsulted();

}  // namespace plat::gdi::testing
