// A shared library with no functions, put under a codec library's soname by the libraries' tests.
