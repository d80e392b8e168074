// Usage counts carry only rounded sizes, never exact figures about the user's documents.

export function bucket(n: number): number {
  if (n <= 1) return 1;
  if (n <= 10) return 10;
  if (n <= 50) return 50;
  if (n <= 200) return 200;
  return 1000;
}
