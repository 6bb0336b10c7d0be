#pragma once
// The code of a quiet second, kept together. The linker places functions marked hot
// side by side, so that the heartbeat's few thousand instructions touch a handful of
// pages of this program instead of one page per function: on a virtual machine that
// shadows page tables, each page a wake-up touches costs about as much as the
// second's whole work.
#define HW_HOT [[gnu::hot]]
