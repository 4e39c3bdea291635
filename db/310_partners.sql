-- Customers, providers and members: the lists of their windows and their grid captions.
-- uv_Provider (live providers with their balance) is defined with the document views.

-- Live customers with their current balance.
create or replace view uv_Customer as
select c.*, b.Final_Amount
  from Customer c
  join uv_PartnerBalance b on b.Customer_ID = c.Customer_ID
 where c.Customer_Type = '客户'
   and not coalesce(c.Is_Deleted, false);

-- Voided customers.
create or replace view uv_CustomerX as
select c.*, b.Final_Amount
  from Customer c
  join uv_PartnerBalance b on b.Customer_ID = c.Customer_ID
 where c.Customer_Type = '客户'
   and coalesce(c.Is_Deleted, false);

-- Scope of the customers' unique codes and names: voided ones too, so a restored row stays unique.
create or replace view uv_CustomerCp as
select c.*
  from Customer c
 where c.Customer_Type = '客户';

-- Voided providers.
create or replace view uv_ProviderX as
select c.*, b.Final_Amount
  from Customer c
  join uv_PartnerBalance b on b.Customer_ID = c.Customer_ID
 where c.Customer_Type = '供应商'
   and coalesce(c.Is_Deleted, false);

-- Scope of the providers' unique codes and names.
create or replace view uv_ProviderCp as
select c.*
  from Customer c
 where c.Customer_Type = '供应商';

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Customer', 'Customer_No',   '客户编码'),
    ('Customer', 'Customer_Name', '客户名称'),
    ('Customer', 'Init_Amount',   '初始结欠金额'),
    ('Customer', 'Final_Amount',  '当前结欠金额'),
    ('Customer', 'Credit_Amount', '信用额度'),
    ('Customer', 'Linker',        '联系人'),
    ('Customer', 'Phone',         '电话'),
    ('Customer', 'Fax',           '传真'),
    ('Customer', 'Address',       '地址'),
    ('Customer', 'Post_Code',     '邮编'),
    ('Customer', 'Remark',        '备注'),
    ('Customer', 'Is_Deleted',    '已作废'),
    ('Provider', 'Customer_No',   '供应商编码'),
    ('Provider', 'Customer_Name', '供应商名称'),
    ('Provider', 'Init_Amount',   '初始结欠金额'),
    ('Provider', 'Final_Amount',  '当前结欠金额'),
    ('Provider', 'Linker',        '联系人'),
    ('Provider', 'Phone',         '电话'),
    ('Provider', 'Fax',           '传真'),
    ('Provider', 'Address',       '地址'),
    ('Provider', 'Post_Code',     '邮编'),
    ('Provider', 'Remark',        '备注'),
    ('Provider', 'Is_Deleted',    '已作废'),
    ('Member',   'Card_No',       '会员卡号'),
    ('Member',   'Member_Name',   '会员姓名'),
    ('Member',   'IDCard_No',     '身份证号'),
    ('Member',   'Sex',           '性别'),
    ('Member',   'Age',           '年龄'),
    ('Member',   'Job',           '职业'),
    ('Member',   'Phone',         '电话'),
    ('Member',   'Mobile',        '手机'),
    ('Member',   'Address',       '地址'),
    ('Member',   'Remark',        '备注');
