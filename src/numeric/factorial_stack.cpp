// The factorial operator on the value stack.
#include "numeric/gamma.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

// The entry's type may change: a long is popped, but a real is pushed when isLong is clear.
void FactorialInt() {
  FactValue f = FactorialOf(PopInt());
  if (f.isLong) {
    PushInt(f.l);
  } else {
    PushReal(f.r);
  }
}

void FactStack() {
  uint8_t* top = GetEntry(0);
  // Checked first because the default case below pops any type but '1' and '2' as complex.
  MustBeScalar(top);
  switch (top[0]) {
    case '1':
      FactorialInt();
      return;
    case '2':
      PushReal(RealFactorial(PopReal()));
      return;
    default: {
      PushComplex(cFactorial(PopComplex()));
    }
  }
}
