# Floating-point contraction off for every target of the build. The
# reconstruction is compared bit for bit with its plain reference, and pixel
# and byte values are rounded from products in the exact form written: a
# multiply and an add fused into one instruction (which compilers may do
# where the processor has one, and clang does by default) rounds once instead
# of twice and can move a value across a rounding boundary.
add_compile_options(-ffp-contract=off)
