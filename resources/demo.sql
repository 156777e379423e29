-- The bundled demo database: a small order book.
CREATE TABLE customers (
  customer_id INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  city        TEXT,
  country     TEXT
);
CREATE TABLE products (
  product_id INTEGER PRIMARY KEY,
  name       TEXT NOT NULL,
  unit_price NUMERIC(10,2) NOT NULL
);
CREATE TABLE orders (
  order_id    INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(customer_id),
  ordered_on  DATE NOT NULL
);
CREATE TABLE order_lines (
  order_id   INTEGER NOT NULL REFERENCES orders(order_id),
  product_id INTEGER NOT NULL REFERENCES products(product_id),
  quantity   INTEGER NOT NULL,
  PRIMARY KEY (order_id, product_id)
);
CREATE INDEX ix_orders_customer ON orders(customer_id);
CREATE VIEW order_totals AS
  SELECT o.order_id, c.name AS customer, SUM(l.quantity * p.unit_price) AS total
  FROM orders o
  JOIN customers c ON c.customer_id = o.customer_id
  JOIN order_lines l ON l.order_id = o.order_id
  JOIN products p ON p.product_id = l.product_id
  GROUP BY o.order_id, c.name;

INSERT INTO customers VALUES
  (1, 'Ålesund Marine', 'Ålesund', 'Norway'),
  (2, 'Bäckerei Köhler', 'München', 'Germany'),
  (3, 'Corvid Supplies', 'Leeds', 'United Kingdom'),
  (4, 'Dunmore & Sons', 'Cork', 'Ireland');
INSERT INTO products VALUES
  (1, 'Rope, 20 m', 18.50),
  (2, 'Flour, 25 kg', 21.00),
  (3, 'Lantern', 34.95),
  (4, 'Tarpaulin', 12.75);
INSERT INTO orders VALUES
  (1, 1, '2026-01-05'), (2, 2, '2026-01-07'), (3, 3, '2026-02-11'), (4, 1, '2026-03-02');
INSERT INTO order_lines VALUES
  (1, 1, 4), (1, 3, 2), (2, 2, 10), (3, 4, 6), (3, 3, 1), (4, 1, 2);
