# Every dependency is a Debian package (scripts/install-deps.sh installs them); nothing is downloaded.
# These are the library's; the tests and the benchmarks find their own besides.
find_package(PkgConfig REQUIRED)
find_package(absl REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(EXPAT REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp)

# Collects the sources of one layer; a layer is one folder and one library.
function(vb_layer_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
